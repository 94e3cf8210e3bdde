/*
 * Keeps, per kind of client, the set of modified settings as a bitset spread over two registry
 * values. Sets are taken apart into 64-bit words for the registry and put together again
 * afterwards. `UpdateModifiedSettingsBitset` reads, alters and writes one value at a time, while
 * the get and set functions handle the whole set.
 */
#include "settings/registry/modification_sets.h"

#include "foundation/log.h"

namespace OrvaneSettings {
namespace {

constexpr std::size_t kWordBits = 64;
using Words = std::array<std::uint64_t, 13>;

/// One of the two values of a set.
struct Half {
    std::u16string_view nameFormat;
    std::size_t firstWord;
    std::size_t wordCount;

    std::span<std::uint64_t> Of(Words& words) const { return std::span(words).subspan(firstWord, wordCount); }
};
// Words 0 to 4 hold ids 0 to 319 in the plain value, words 5 to 12 any higher ids in the
// "Extended" one. Id 325 would be bit 5 of word 5, the first word of the second value.
constexpr std::array<Half, 2> kHalves{{{u"%s", 0, 5}, {u"%sExtended", 5, 8}}};

Words ToWords(SettingSet set)
{
    Words words{};
    // `to_ullong` throws if a higher bit is set, hence the mask to the lowest 64. Id 70 ends up as
    // bit 6 of word 1; words after the last set bit stay zero.
    for (std::size_t index = 0; set.any(); ++index, set >>= kWordBits)
        words[index] = (set & SettingSet(~std::uint64_t{0})).to_ullong();
    return words;
}

SettingSet ToSet(const Words& words)
{
    SettingSet set;
    for (std::size_t index = 0; index * kWordBits < kSettingCount; ++index)
        set |= SettingSet(words[index]) << (index * kWordBits);
    return set;
}

struct MaskOutcome {
    bool hasChanged = false; ///< any of the mask's bits
    bool mustWrite = false;  ///< any bit at all
};

MaskOutcome ApplyMask(std::span<std::uint64_t> words, std::span<const std::uint64_t> mask,
                      std::span<const std::uint64_t> unkept, bool modified)
{
    MaskOutcome outcome;
    for (std::size_t index = 0; index < words.size(); ++index) {
        // Setting mask 0011 in word 0110 flips 0001 and gives 0111; if 0100 is unkept, it is then
        // dropped and 0011 remains. Only the flip counts as a change, but either one makes a write
        // necessary.
        const std::uint64_t flips = mask[index] & (modified ? ~words[index] : words[index]);
        words[index] ^= flips;
        const std::uint64_t dropped = words[index] & unkept[index];
        words[index] ^= dropped;
        outcome.hasChanged |= flips != 0;
        outcome.mustWrite |= (flips | dropped) != 0;
    }
    return outcome;
}

Result LogIfFailed(Result result, const char16_t* detail, std::u16string_view name, const char16_t* remedy = u"")
{
    if (Failed(result))
        Log(LogLevel::Trace,
            u"OrvaneSettings::COrvaneSettingsIOBaseRegistry::SetModified: Error when %s %s%s (error: %d) !", detail,
            name, remedy, result);
    return result;
}

} // namespace

std::u16string_view ModifiedSetName(ClientKind client)
{
    switch (client) {
    case ClientKind::Render:
        return u"ModifiedRender";
    case ClientKind::Communication:
        return u"ModifiedRenderCommunication";
    case ClientKind::Capture:
        return u"ModifiedCapture";
    default:
        // Other kinds have no set, which the empty name tells the caller.
        return {};
    }
}

Result GetModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, SettingSet& set)
{
    Words words{};
    Result result = Result::Ok;
    for (const Half& half : kHalves) {
        if (!Failed(result))
            result = Registry::GetBitsetValue(key, CRegistryName(half.nameFormat, name), half.Of(words));
    }
    // Assigned on failure too, from the words as they then stand, so `set` is meaningful only when
    // the call succeeds.
    set = ToSet(words);
    return result;
}

Result SetModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, const SettingSet& set)
{
    Words words = ToWords(set);
    for (const Half& half : kHalves)
        RETURN_IF_FAILED(Registry::SetBitsetValue(key, CRegistryName(half.nameFormat, name), half.Of(words)));
    return Result::Ok;
}

Result UpdateModifiedSettingsBitset(const CRegistryKey& key, std::u16string_view name, const SettingSet& bits,
                                    bool modified, SetUpdate& update, const SettingSet& kept)
{
    // The registry has no atomic update, so a bit that another process sets between our read and our write is
    // overwritten. Hence a value is written only if it changes, and straight after it was read.
    update = {};
    Words words{};
    Words mask = ToWords(bits);
    Words unkept = ToWords(~kept); // the bits past the last id are left alone
    Result written = Result::Ok;
    for (const Half& half : kHalves) {
        const CRegistryName valueName(half.nameFormat, name);
        const Result read = Registry::GetBitsetValue(key, valueName, half.Of(words));
        if (read == Result::NotFound || read == Result::Unavailable) {
            Ignore(LogIfFailed(read, u"GetBitsetValue", name, u" reset mask"));
            // One missing value starts the whole set afresh, both halves: with just `bits` when
            // setting, empty when clearing. Either way it is reported as changed.
            update = {modified ? bits : SettingSet(), true};
            return LogIfFailed(SetModifiedSettingsBitset(key, name, *update.set), u"SetBinaryValue", name);
        }
        RETURN_IF_FAILED(LogIfFailed(read, u"GetBitsetValue", name));

        const MaskOutcome outcome = ApplyMask(half.Of(words), half.Of(mask), half.Of(unkept), modified);
        update.hasChanged |= outcome.hasChanged;
        // After a failed write nothing more is written, but the next value is still read, so
        // `update.set` covers both halves.
        if (outcome.mustWrite && !Failed(written))
            written = Registry::SetBitsetValue(key, valueName, half.Of(words));
    }
    update.set = ToSet(words);
    return LogIfFailed(written, u"SetBinaryValue", name);
}

} // namespace OrvaneSettings
