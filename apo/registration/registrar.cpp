/*
 * Runs registry scripts, forwards to register and backwards to unregister. RunScript widens the
 * text, has CScriptParser turn it into a tree of entries under HKCR or HKLM, and then applies
 * RegisterEntry or UnregisterEntry to each top entry; these two recurse into the children. The
 * replacements must be added before a script that names them is run.
 */
#include "apo/registration/registrar.h"

#include "foundation/registry_helper.h"
#include "foundation/text.h"

#include <optional>
#include <vector>

namespace OrvaneAPO {
namespace {

using Platform::CRegistryKey;

struct Entry {
    // Unregistering deletes a `Key` only if no subkey is left, keeps a `NoRemoveKey`, and deletes
    // a `ForceRemoveKey` with all below it. Registering also empties a `ForceRemoveKey` first.
    enum class Kind { Key, NoRemoveKey, ForceRemoveKey, Value };

    Kind kind = Kind::Key;
    std::u16string name;
    // Absent and empty differ: without text a key's own value is not written, with empty text it
    // is. A `Value` must have one.
    std::optional<std::u16string> text;
    std::vector<Entry> children;
};

struct RootEntry {
    const CRegistryKey* key;
    std::vector<Entry> children;
};

// A recursive-descent parser that looks one token ahead. It only views the script and refers to
// the replacements, so both must outlive it; the entries own copies of their text.
class CScriptParser {
public:
    CScriptParser(std::u16string_view script, const CRegistrar::Replacements& replacements)
        : m_rest(script), m_replacements(replacements)
    {}

    // After a false return `roots` may hold part of the script and must not be used.
    bool Parse(std::vector<RootEntry>& roots)
    {
        while (!Peek().empty()) {
            const bool isClasses = Accept(u"HKCR");
            if (!isClasses && !Accept(u"HKLM"))
                return false;
            roots.push_back({isClasses ? &CRegistryKey::ClassesRoot() : &CRegistryKey::LocalMachine()});
            if (!Accept(u"{") || !ParseEntries(roots.back().children))
                return false;
        }
        return true;
    }

private:
    // Up to and including the closing brace.
    bool ParseEntries(std::vector<Entry>& entries)
    {
        // If the closing brace is missing, ParseEntry finds no name at the end of the script and
        // fails, which ends the loop.
        while (!Accept(u"}")) {
            if (!ParseEntry(entries.emplace_back()))
                return false;
        }
        return true;
    }

    bool ParseEntry(Entry& entry)
    {
        // Quotes belong to the token, so a key that is itself called val can be written as 'val'
        // without being taken for the keyword.
        if (Accept(u"NoRemove"))
            entry.kind = Entry::Kind::NoRemoveKey;
        else if (Accept(u"ForceRemove"))
            entry.kind = Entry::Kind::ForceRemoveKey;
        else if (Accept(u"val"))
            entry.kind = Entry::Kind::Value;

        // A key without a name would be its parent, and removing it would empty that.
        if (!TakeText(entry.name) || entry.name.empty())
            return false;
        // Tokens are parted by blanks: "= s 'text'" is read as three, while "=s" would be one word
        // and is not accepted here.
        if (Accept(u"=") && !(Accept(u"s") && TakeText(entry.text.emplace())))
            return false;
        if (entry.kind == Entry::Kind::Value)
            return entry.text.has_value();
        return !Accept(u"{") || ParseEntries(entry.children);
    }

    // The next word, or the next quoted text with its quotes; empty at the end.
    std::u16string_view Peek()
    {
        constexpr std::u16string_view kBlanks = u" \t\r\n";
        // With only blanks left the search gives npos, and the minimum turns that into the whole
        // length.
        m_rest.remove_prefix(std::min(m_rest.find_first_not_of(kBlanks), m_rest.size()));
        if (!m_rest.starts_with(u'\''))
            return m_rest.substr(0, m_rest.find_first_of(kBlanks));
        const std::size_t closingQuote = m_rest.find(u'\'', 1);
        // An unclosed quote comes back as a lone quote character, which TakeText refuses.
        return closingQuote == std::u16string_view::npos ? m_rest.substr(0, 1) : m_rest.substr(0, closingQuote + 1);
    }

    bool Accept(std::u16string_view word)
    {
        if (Peek() != word)
            return false;
        m_rest.remove_prefix(word.size());
        return true;
    }

    bool TakeText(std::u16string& text)
    {
        const std::u16string_view token = Peek();
        // The token stays valid after this, since it views the script's characters and not
        // `m_rest` itself.
        m_rest.remove_prefix(token.size());
        if (token.empty() || token == u"'")
            return false;
        return Expand(token.starts_with(u'\'') ? token.substr(1, token.size() - 2) : token, text);
    }

    bool Expand(std::u16string_view pattern, std::u16string& text) const
    {
        constexpr std::size_t kNone = std::u16string_view::npos;
        // With B standing for x, "a%B%c" first appends "a" and "x", then leaves "c" for the append
        // after the loop. Inserted text is not searched again, so a percent sign in a replacement
        // does no harm.
        for (std::size_t open = pattern.find(u'%'); open != kNone; open = pattern.find(u'%')) {
            const std::size_t close = pattern.find(u'%', open + 1);
            const auto replacement = m_replacements.find(pattern.substr(open + 1, close - open - 1));
            // Without a second percent sign the lookup above ran on the rest of the pattern; its
            // result is ignored here.
            if (close == kNone || replacement == m_replacements.end())
                return false;
            text.append(pattern.substr(0, open)).append(replacement->second);
            pattern.remove_prefix(close + 1);
        }
        text.append(pattern);
        return true;
    }

    std::u16string_view m_rest;
    const CRegistrar::Replacements& m_replacements;
};

HRESULT SetText(const CRegistryKey& key, std::u16string_view name, std::u16string_view text)
{
    return Failed(Win32Helper::RegistryHelper::SetStringValue(key, name, text)) ? E_FAIL : S_OK;
}

HRESULT RegisterEntry(const CRegistryKey& parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return SetText(parent, entry.name, *entry.text);
    // Deleting first keeps leftovers of an earlier registration out of the new key. A key that was
    // not there is no failure.
    if (entry.kind == Entry::Kind::ForceRemoveKey)
        RETURN_IF_COM_FAILED(DeletionResult(parent.DeleteTree(entry.name)));

    // Opening asks for fewer rights than creating, which the system's own keys may not grant.
    CRegistryKey key;
    if (parent.OpenKey(entry.name, key) != Platform::kErrorSuccess) {
        const std::uint32_t error = parent.CreateKey(entry.name, {}, key);
        RETURN_IF_COM_FAILED(HRESULT_FROM_WIN32(error));
    }
    if (entry.text)
        RETURN_IF_COM_FAILED(SetText(key, u"", *entry.text));
    // The first failure ends the walk, and what was written before it stays.
    for (const Entry& child : entry.children)
        RETURN_IF_COM_FAILED(RegisterEntry(key, child));
    return S_OK;
}

HRESULT UnregisterEntry(const CRegistryKey& parent, const Entry& entry)
{
    if (entry.kind == Entry::Kind::Value)
        return DeletionResult(parent.DeleteValue(entry.name));
    if (entry.kind == Entry::Kind::ForceRemoveKey)
        return DeletionResult(parent.DeleteTree(entry.name));

    CRegistryKey key;
    // If the key is missing there is nothing below it to remove, and that counts as success.
    if (const std::uint32_t error = parent.OpenKey(entry.name, key); error != Platform::kErrorSuccess)
        return DeletionResult(error);
    // Children go first, since the key itself is deleted only once it has no subkeys.
    for (const Entry& child : entry.children)
        RETURN_IF_COM_FAILED(UnregisterEntry(key, child));

    Platform::KeyInfo info;
    // If the count cannot be read the key is kept. Subkeys that the script does not mention hold
    // it too, while leftover values do not.
    const bool isLeaf = key.QueryInfo(info) == Platform::kErrorSuccess && info.subKeyCount == 0;
    return entry.kind == Entry::Kind::Key && isLeaf ? DeletionResult(parent.DeleteKey(entry.name)) : S_OK;
}

HRESULT RunScript(std::string_view script, const CRegistrar::Replacements& replacements,
                  HRESULT (*action)(const CRegistryKey&, const Entry&))
{
    std::vector<RootEntry> roots;
    // The whole script is parsed before the first action, so a syntax error leaves the registry
    // untouched. The widened text is a temporary that lasts until Parse returns.
    if (!CScriptParser(Common::Utf8ToWide(script), replacements).Parse(roots))
        return DISP_E_EXCEPTION;
    for (const RootEntry& root : roots) {
        for (const Entry& entry : root.children)
            RETURN_IF_COM_FAILED(action(*root.key, entry));
    }
    return S_OK;
}

} // namespace

void CRegistrar::AddReplacement(std::u16string_view name, std::u16string_view text)
{
    // Adding a name again replaces its earlier text.
    m_replacements.insert_or_assign(std::u16string(name), text);
}

HRESULT CRegistrar::Register(std::string_view script) const
{
    return RunScript(script, m_replacements, RegisterEntry);
}

HRESULT CRegistrar::Unregister(std::string_view script) const
{
    return RunScript(script, m_replacements, UnregisterEntry);
}

HRESULT DeletionResult(std::uint32_t error)
{
    // Error 0 also gives S_OK, through HRESULT_FROM_WIN32.
    return error == Platform::kErrorFileNotFound ? S_OK : HRESULT_FROM_WIN32(error);
}

} // namespace OrvaneAPO
