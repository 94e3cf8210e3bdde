#include "settings/files/xml_depth.h"

#include <algorithm>
#include <cctype>

namespace OrvaneSettings {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

/// The parser takes everything up to the next semicolon for a character reference, tags and quotes included.
bool HasSoundReferences(std::string_view text)
{
    for (std::size_t at = text.find("&#"); at != kNone; at = text.find("&#", at)) {
        at = text.find_first_not_of("0123456789abcdefABCDEFx", at + 2);
        if (at == kNone || text[at] != ';')
            return false;
    }
    return true;
}

/// The length of the markup that ends with `closer`; what is never closed runs to the end.
std::size_t LengthThrough(std::string_view xml, std::string_view closer, std::size_t from)
{
    const std::size_t at = xml.find(closer, from);
    return at == kNone ? xml.size() : at + closer.size();
}

/// The length of a start tag or declaration, or `kNone` when its quotes can be paired in more than one way.
std::size_t TagLength(std::string_view xml, bool isDeclaration)
{
    std::size_t at = xml.find_first_of("<>'\"", 1);
    while (at != kNone && xml[at] != '<' && xml[at] != '>') {
        const std::size_t closing = xml.find(xml[at], at + 1);
        if (closing == kNone || xml[xml.find_last_not_of(" \t\r\n", at - 1)] != '=')
            return kNone;
        // In a declaration the parser heeds the quotes of known attributes only.
        if (isDeclaration && xml.substr(at, closing - at).find_first_of("<=") != kNone)
            return kNone;
        at = xml.find_first_of("<>'\"", closing + 1);
    }
    return at != kNone && xml[at] == '>' && HasSoundReferences(xml.substr(0, at)) ? at + 1 : kNone;
}

bool StartsDeclaration(std::string_view xml)
{
    return xml.starts_with("<?") && std::ranges::equal(xml.substr(2, 3), std::string_view("xml"),
                                                       [](char found, char lower) { return (found | 0x20) == lower; });
}

bool StartsElement(std::string_view xml)
{
    const auto first = static_cast<unsigned char>(xml.size() > 1 ? xml[1] : 0);
    return first >= 127 || first == '_' || std::isalpha(first);
}

} // namespace

bool IsNestedWithin(std::string_view xml, std::size_t maxDepth)
{
    std::size_t depth = 0;
    while (!xml.empty()) {
        std::size_t length = 0;
        if (xml.front() != '<') {
            length = std::min(xml.find('<'), xml.size());
            if (!HasSoundReferences(xml.substr(0, length)))
                return false;
        } else if (xml.starts_with("<!--")) {
            length = LengthThrough(xml, "-->", 4);
        } else if (xml.starts_with("<![CDATA[")) {
            length = LengthThrough(xml, "]]>", 9);
        } else if (StartsDeclaration(xml)) {
            length = TagLength(xml, true);
        } else if (StartsElement(xml)) {
            length = TagLength(xml, false);
            if (length == kNone || depth == maxDepth)
                return false;
            if (xml[length - 2] != '/')
                ++depth;
        } else {
            length = LengthThrough(xml, ">", 1);
            if (xml.starts_with("</") && depth > 0)
                --depth;
        }
        if (length == kNone)
            return false;
        xml.remove_prefix(length);
    }
    return true;
}

} // namespace OrvaneSettings
