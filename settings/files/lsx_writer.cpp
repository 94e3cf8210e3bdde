/*
 * Builds an Lsx document in memory from a registry key and some data items, then writes it to a
 * file. The constructor lays down the declaration and the root element, on which Section depends;
 * FillFromSettingsKey and WriteDataElement fill their sections in either order, and WriteFile
 * prints whatever is there by then. A setting that is missing or cannot be read is left out and
 * does not fail the export, so the file holds only values that were really stored.
 */
#include "settings/files/lsx_writer.h"

#include "foundation/base64.h"
#include "foundation/log.h"
#include "foundation/text.h"

#include <charconv>
#include <fstream>

namespace OrvaneSettings {
namespace {

template <class Node, class... Args>
Node& Append(TiXmlNode& parent, const Args&... args)
{
    // LinkEndChild takes ownership of the node, so the pointer is released to it, and the
    // reference returned lives as long as the parent keeps the child.
    return static_cast<Node&>(*parent.LinkEndChild(std::make_unique<Node>(args...).release()));
}

/// Reading a text makes one blank of each run of blanks and drops those at either end, but keeps an attribute's whole,
/// so a text that would be changed is written as the attribute.
void AppendWithText(TiXmlElement& parent, const std::string& name, std::u16string_view text)
{
    auto& element = Append<TiXmlElement>(parent, name);
    const std::string value = Common::WideToUtf8(text);
    if (value.starts_with(' ') || value.ends_with(' ') || value.find("  ") != value.npos)
        element.SetAttribute(Lsx::kValue, value);
    else
        Append<TiXmlText>(Append<TiXmlElement>(element, Lsx::kValue), value);
}

/// As "%li" and "%g" write, but with a decimal point whatever the locale.
std::string ScalarText(ValueType type, const SettingValue& value)
{
    // Both branches become an integer, so a Boolean is written as "1" or "0" and not as a word.
    if (type != ValueType::Float)
        return std::to_string(type == ValueType::Boolean ? value.As<bool>() : value.As<std::int32_t>());
    std::array<char, 32> text;
    // Six significant digits hide the noise of widening: 0.1f becomes 0.10000000149 as a double
    // and is written as "0.1".
    const double number = value.As<float>();
    return {text.data(),
            std::to_chars(text.data(), text.data() + text.size(), number, std::chars_format::general, 6).ptr};
}

void AddScalar(TiXmlElement& settings, const CRegistryKey& key, const SettingDescriptor& row)
{
    SettingValue value;
    bool missing = false;
    // A default is not written in place of a missing value, so an import leaves that setting
    // absent too.
    if (!Failed(Registry::TryGetDwValue(key, row.name, value.bits, missing)) && !missing)
        Append<TiXmlElement>(settings, Common::WideToUtf8(row.name))
            .SetAttribute(Lsx::kValue, ScalarText(row.type, value));
}

/// In the form that the reader stores. No profile or device has one.
void AddString(TiXmlElement& settings, const CRegistryKey& key, const SettingDescriptor& row)
{
    std::array<char16_t, 1024> text;
    bool missing = false;
    if (!Failed(Registry::TryGetStringValue(key, row.name, text, missing)) && !missing)
        AppendWithText(settings, Common::WideToUtf8(row.name), text.data());
}

Result AddArray(TiXmlElement& settings, const CRegistryKey& key, const SettingDescriptor& row)
{
    std::size_t size = 0;
    bool missing = false;
    if (Failed(Registry::TryGetBinarySize(key, row.name, size, missing)) || missing)
        return Result::Ok;
    // The size is asked for first to make room. The second call sets it again, and only that many
    // bytes are encoded, in case the value has become shorter in between.
    std::vector<std::byte> bytes(size);
    if (Failed(Registry::TryGetBinaryValue(key, row.name, bytes, size, missing)) || missing)
        return Result::Ok;

    std::u16string text;
    // The one failure that ends the export; those above merely leave the array out.
    RETURN_IF_FAILED(Common::base64_encode(std::span(bytes).first(size), text));
    AppendWithText(settings, Common::WideToUtf8(row.name), text);
    return Result::Ok;
}

} // namespace

CLsxFileWriter::CLsxFileWriter()
{
    // The declaration has to come before the root element, because XML allows it only at the start
    // of a document.
    Append<TiXmlDeclaration>(m_document, "1.0", "", "");
    Append<TiXmlComment>(Append<TiXmlElement>(m_document, "ORVANEV2Settings"), " Settings for ORVANEV2");
}

Result CLsxFileWriter::FillFromSettingsKey(const CRegistryKey& key, SettingSource source)
{
    TiXmlElement& settings = Section(Lsx::kSettings);
    // Emptied first, so that filling a second time replaces the settings and does not add
    // duplicates, of which the reader would take the older.
    settings.Clear();
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source != source)
            continue;
        if (IsScalar(row.type))
            AddScalar(settings, key, row);
        else if (row.type == ValueType::String)
            AddString(settings, key, row);
        else if (row.type == ValueType::FloatArray || row.type == ValueType::ByteArray)
            RETURN_IF_FAILED(AddArray(settings, key, row));
        else
            Log(LogLevel::Trace, u"Lsx File Writer does not support such format : %d", row.type);
    }
    return Result::Ok;
}

Result CLsxFileWriter::WriteDataElement(const char* name, std::u16string_view text)
{
    TiXmlElement& data = Section(Lsx::kData);
    // The reader finds only the first item of a name, so a second one is refused and the first
    // keeps its text.
    if (data.FirstChild(name))
        return ReportError("OrvaneSettings::CLsxFileWriter::WriteDataElement", Result::AlreadyExists);
    AppendWithText(data, name, text);
    return Result::Ok;
}

Result CLsxFileWriter::WriteFile(const std::filesystem::path& path) const
{
    constexpr std::string_view kContext = "OrvaneSettings::CLsxFileWriter::WriteFile";
    TiXmlPrinter printer;
    m_document.Accept(&printer);

    std::ofstream file(path, std::ios::binary);
    if (!file)
        return ReportError(kContext, Result::CannotOpen);
    file << printer.Str();
    // Closed before the state is tested, because buffered text may reach the disk only now, and a
    // full disk would otherwise go unnoticed.
    file.close();
    return file ? Result::Ok : ReportError(kContext, Result::CannotWrite);
}

TiXmlElement& CLsxFileWriter::Section(const char* name)
{
    // Never null, as the constructor adds the root and nothing here removes it.
    TiXmlElement& root = *m_document.RootElement();
    TiXmlElement* section = root.FirstChildElement(name);
    // Made on first use, so the sections stand in the file in the order in which they were first
    // asked for.
    return section ? *section : Append<TiXmlElement>(root, name);
}

} // namespace OrvaneSettings
