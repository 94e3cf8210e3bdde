/*
 * Parses an Lsx file and moves its contents into a registry key or to the caller. OpenFile must
 * succeed first: it reads the bytes, makes the UTF-8 valid, checks the nesting and sets m_root,
 * without which the other operations give InvalidOperation. FillSettingsKey goes through the
 * catalogue and not through the file, so elements that the catalogue does not know are ignored.
 * AddEntry decodes each setting into an Entry, and only when all are decoded is the key emptied
 * and Store called for each of them. Data items are fetched one at a time through GetDataValue.
 */
#include "settings/files/lsx_reader.h"

#include "foundation/base64.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "settings/files/xml_depth.h"
#include "settings/registry/stored_value.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace OrvaneSettings {
namespace {

constexpr std::string_view kOpenContext = "OrvaneSettings::CLsxFileReader::OpenFile";
// TinyXML parses nested elements by recursion, so the depth of a file costs stack and has to be
// limited before parsing.
constexpr std::size_t kDeepestNesting = 64;

/// A setting of the file, ready to be stored.
struct Entry {
    // Points into the catalogue. The type of the row decides which one of the other members is
    // filled and later stored.
    const SettingDescriptor* row;
    SettingValue scalar;
    std::vector<std::byte> bytes;
    std::u16string text;
};

Result ReadFile(const std::filesystem::path& path, std::string& contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ReportError(kOpenContext, Result::CannotRead);
    std::array<char, 4096> chunk;
    // A short read at the end of the file sets the fail state but still delivers bytes, hence the
    // test of gcount. A file of 5000 bytes comes as 4096, then 904, and the next read gives 0 and
    // ends the loop.
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0)
        contents.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    return file.bad() ? ReportError(kOpenContext, Result::CannotOpen) : Result::Ok;
}

/// The first child of that name, if it is an element: the name of a comment or a text node is its text.
const TiXmlElement* FindChild(const TiXmlElement& parent, const char* name)
{
    const TiXmlNode* node = parent.FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

/// Null for an element that has no value.
const char* GetValue(const TiXmlElement& element)
{
    // The attribute wins if an element has both forms.
    if (const char* attribute = element.Attribute(Lsx::kValue))
        return attribute;
    const TiXmlElement* child = FindChild(element, Lsx::kValue);
    if (!child) {
        Ignore(ReportError("OrvaneSettings::CLsxFileReader::GetValue", Result::NotFound));
        return nullptr;
    }
    // TinyXML gives null for a child without text; that is an empty value here, not a missing one.
    return child->GetText() ? child->GetText() : "";
}

/// As "%li" reads: decimal, hexadecimal or octal, up to the first other character. A mask may use all 32 bits.
std::optional<std::int32_t> ParseInteger(const char* text)
{
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 0);
    // The range runs from the signed minimum to the unsigned maximum: "0xFFFFFFFF" is 4294967295,
    // is accepted and becomes -1 with the same 32 bits, while 4294967296 is refused. Text too
    // large for strtoll comes back as its limit and is refused as well.
    if (end == text || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

/// As "%lf" reads, but with a decimal point whatever the locale.
std::optional<float> ParseFloat(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped. If
    // nothing else is in the text, the search gives npos, which std::min cuts down to the size,
    // leaving an empty text that fails to parse.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n+"), text.size()));
    double number = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
        return std::nullopt;
    return static_cast<float>(number);
}

std::optional<SettingValue> ParseScalar(ValueType type, const char* text)
{
    if (type == ValueType::Float) {
        if (const std::optional<float> number = ParseFloat(text))
            return SettingValue::Of(*number);
    } else if (const std::optional<std::int32_t> number = ParseInteger(text)) {
        // Any number but zero is true, so "2" switches a setting on.
        return type == ValueType::Boolean ? SettingValue::Of(*number != 0) : SettingValue::Of(*number);
    }
    return std::nullopt;
}

Result AddEntry(const SettingDescriptor& row, const TiXmlElement& element, std::vector<Entry>& entries)
{
    if (row.type == ValueType::PairArray || row.type == ValueType::NameArray) {
        Log(LogLevel::Trace, u"Lsx File Reader does not support such format : %d", row.type);
        return Result::Ok;
    }

    const char* text = GetValue(element);
    if (IsScalar(row.type)) {
        // An element without a value counts as 0, but a value that does not parse adds no entry,
        // and the setting ends up absent from the key.
        if (const std::optional<SettingValue> value = ParseScalar(row.type, text ? text : "0"))
            entries.push_back({&row, *value});
    } else if (text && row.type == ValueType::String) {
        entries.push_back({.row = &row, .text = Common::Utf8ToWide(text)});
    } else if (text) {
        // Text that does not decode stores an empty array.
        entries.push_back({&row});
        // Only exhausted memory stops the import. Any other failure to decode keeps the entry that
        // was just added.
        if (Common::base64_decode(Common::Utf8ToWide(text), entries.back().bytes) == Result::OutOfMemory)
            return Result::OutOfMemory;
    }
    return Result::Ok;
}

Result Store(const CRegistryKey& key, const Entry& entry)
{
    const SettingDescriptor& row = *entry.row;
    if (row.type == ValueType::String)
        return Registry::SetStringValue(key, row.name, entry.text);
    // The division drops an incomplete last element: with elements of 4 bytes, 10 bytes give a
    // count of 2. The value only points at the entry's bytes, so the entry must outlive the write.
    const SettingValue array{.data = entry.bytes.data(), .count = entry.bytes.size() / ElementSize(row.type)};
    return WriteStoredValue(key, row, IsScalar(row.type) ? entry.scalar : array);
}

} // namespace

Result CLsxFileReader::OpenFile(const std::filesystem::path& path)
{
    // The root points into the document, so it is cleared before the document is replaced. A
    // failure from here on leaves the reader with no file open, not with the previous one.
    m_root = nullptr;
    m_document = TiXmlDocument();
    std::string contents;
    RETURN_IF_FAILED(ReadFile(path, contents));

    // Made valid first: after a stray lead byte, the parser would swallow the start of a tag.
    const std::string xml = Common::WideToUtf8(Common::Utf8ToWide(contents.c_str()));
    if (IsNestedWithin(xml, kDeepestNesting)) {
        m_document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
        // A document that parses but has no root element also ends with null, and so fails in the
        // same way as a malformed one.
        m_root = m_document.Error() ? nullptr : m_document.RootElement();
    }
    return m_root ? Result::Ok : ReportError(kOpenContext, Result::CannotRead);
}

Result CLsxFileReader::CheckSettings() const
{
    const TiXmlElement* settings = nullptr;
    return GetXmlElement(Lsx::kSettings, settings);
}

Result CLsxFileReader::FillSettingsKey(const CRegistryKey& key, SettingSource source) const
{
    const TiXmlElement* settings = nullptr;
    RETURN_IF_FAILED(GetXmlElement(Lsx::kSettings, settings));

    // Everything is decoded before the key is touched.
    std::vector<Entry> entries;
    for (const SettingDescriptor& row : kCatalogue) {
        if (row.source != source)
            continue;
        // Takes the first element of that name, so a later duplicate has no effect.
        if (const TiXmlElement* element = FindChild(*settings, Common::WideToUtf8(row.name).c_str()))
            RETURN_IF_FAILED(AddEntry(row, *element, entries));
    }

    if (const Platform::ErrorNumber error = key.DeleteTree())
        return Common::ReportRaisedError("OrvaneSettings::CLsxFileReader::FillSettingsKey", error, "RegDeleteTreeW");

    Result firstFailure = Result::Ok;
    for (const Entry& entry : entries) {
        // Store runs for every entry, as it stands in the initialiser; the condition decides only
        // whether its result is kept. Thus the first failure is returned, and the remaining
        // settings are stored all the same.
        if (const Result result = Store(key, entry); !Failed(firstFailure))
            firstFailure = result;
    }
    return firstFailure;
}

Result CLsxFileReader::ReadDataElement(const char* name, std::optional<std::u16string>& text) const
{
    const char* value = nullptr;
    RETURN_IF_FAILED(GetDataValue(name, value));
    text = value ? std::optional(Common::Utf8ToWide(value)) : std::nullopt;
    return Result::Ok;
}

Result CLsxFileReader::ReadDataElement(const char* name, std::optional<std::int32_t>& number) const
{
    const char* value = nullptr;
    RETURN_IF_FAILED(GetDataValue(name, value));
    // A missing value and one that is no number look alike to the caller: a success without a
    // number.
    number = value ? ParseInteger(value) : std::nullopt;
    return Result::Ok;
}

Result CLsxFileReader::GetXmlElement(const char* name, const TiXmlElement*& element) const
{
    constexpr std::string_view kContext = "OrvaneSettings::CLsxFileReader::GetXmlElement";
    if (!m_root)
        return ReportError(kContext, Result::InvalidOperation);
    element = FindChild(*m_root, name);
    return element ? Result::Ok : ReportError(kContext, Result::NotFound);
}

// Tells two cases apart: an item that is not there gives NotFound, and one without a value gives
// Ok with a null text. The text belongs to the document and is valid only until the next OpenFile.
Result CLsxFileReader::GetDataValue(const char* name, const char*& text) const
{
    const TiXmlElement* data = nullptr;
    RETURN_IF_FAILED(GetXmlElement(Lsx::kData, data));
    const TiXmlElement* item = FindChild(*data, name);
    if (!item)
        return ReportError("OrvaneSettings::CLsxFileReader::ReadDataElement", Result::NotFound);
    text = GetValue(*item);
    return Result::Ok;
}

} // namespace OrvaneSettings
