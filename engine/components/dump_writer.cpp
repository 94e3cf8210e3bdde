#include "engine/components/dump_writer.h"

#include "engine/framework/signal_types.h"
#include "foundation/text.h"
#include "platform/diagnostics.h"

#include <cstring>

namespace OrvaneXPE2 {
namespace {

using Text = std::array<char16_t, 256>;

constexpr std::u16string_view kNamedValue = u"%-16s: %s";

} // namespace

void CDumpWriter::Value(std::u16string_view name, const void* value, const Common::CTypeInfo& type)
{
    namespace Category = Common::TypeCategory;
    Text text;
    if (!value || !type.Is(Category::kObject))
        return;

    if (type.Is(Category::kPointer)) {
        const void* pointee = nullptr;
        std::memcpy(&pointee, value, sizeof(pointee));
        Common::FormatWide(text, u"*%s", name);
        Value(text.data(), pointee, *type.GetPointeeType());
    } else if (&type.GetType() == &Common::TypeOf<DescribedChannelMask>()) {
        Mask(name, static_cast<const DescribedChannelMask*>(value)->bits);
    } else if (type.Is(Category::kClass)) {
        Line(u"%s", name);
        Indent();
        for (const Common::CMemberInfo& member : type.GetMembers())
            Value(member.GetName(), member.Locate(value), member.GetType());
        Outdent();
    } else if (type.Is(Category::kArray)) {
        const Common::ArrayElements elements = type.GetElements(value);
        for (std::size_t i = 0; i < elements.count; ++i) {
            Common::FormatWide(text, u"%s[%i]", name, i);
            Value(text.data(), elements[i], *type.GetElementType());
        }
    } else {
        FormatValue(value, type, text);
        Line(kNamedValue, name, text.data());
    }
}

void CDumpWriter::Mask(std::u16string_view name, std::uint64_t mask)
{
    std::string bits;
    for (std::size_t bit = 0; bit < kMaxChannels; ++bit) {
        bits += HasBit(mask, bit) ? '1' : '0';
        if (bit % 8 == 7)
            bits += ' ';
    }
    Line(kNamedValue, name, bits);
}

void CDumpWriter::WriteLine(std::u16string_view format, Common::FormatArguments arguments)
{
    Text text;
    Common::FormatText(text, format, arguments);

    std::u16string line;
    for (std::size_t level = 0; level < m_depth; ++level)
        line += m_indentation;
    line.append(text.data()).push_back(u'\n');

    if (m_file)
        std::fputs(Common::WideToUtf8(line).c_str(), m_file);
    else
        Platform::DebugOutput(line.c_str());
}

} // namespace OrvaneXPE2
