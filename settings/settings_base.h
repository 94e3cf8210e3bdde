// What every settings object offers, be it a stream, a profile or a device: typed reads and writes by setting id,
// and the settings that were modified. An object is used by one thread at a time.
#pragma once

#include "foundation/result.h"
#include "platform/guid.h"
#include "settings/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <ranges>
#include <span>
#include <string>
#include <vector>

namespace OrvaneSettings {

class AOrvaneSettingsBase {
public:
    AOrvaneSettingsBase() = default;
    AOrvaneSettingsBase(const AOrvaneSettingsBase&) = delete;
    AOrvaneSettingsBase& operator=(const AOrvaneSettingsBase&) = delete;
    virtual ~AOrvaneSettingsBase() = default;

    // What the object belongs to, and which settings it stores. Without an answer: `Result::InvalidOperation`.
    virtual Result GetApplicationGUID(GUID& id) const;
    virtual Result GetProfileGUID(GUID& id) const;
    virtual Result GetDeviceGUID(GUID& id) const;
    virtual Result GetSettingsList(std::span<SettingId> ids, std::size_t& count) const;
    virtual Result GetSetting(std::size_t index, SettingId& id) const;
    virtual Result IsSettingPresent(SettingId id, bool& present) const;

    /// The lowest modified id of that client and class, or `kNoSetting`. It stays modified until read or ignored.
    virtual Result GetNextModified(ClientKind target, SettingClass settingClass, SettingId& id) = 0;
    virtual Result IgnoreModification(SettingId id) = 0;

    virtual Result ExportSettings(const std::filesystem::path& path) const;
    virtual Result ImportSettings(const std::filesystem::path& path);

    /// Writes a `bool`, `std::int32_t` or `float`. As in every access, a setting that is unknown, absent or of
    /// another type gives `Result::NotSupported`.
    template <ScalarValue T>
    Result WriteSetting(SettingId id, T value)
    {
        return WriteValue(id, kScalarType<T>, SettingValue::Of(value));
    }

    /// Writes a span, array or vector of `float`, `FloatPair`, `NameRecord` or bytes.
    template <std::ranges::contiguous_range Range, ArrayElement T = std::ranges::range_value_t<Range>>
    Result WriteSetting(SettingId id, const Range& elements)
    {
        return WriteValue(id, kCountedType<T>, {.data = std::data(elements), .count = std::size(elements)});
    }

    Result WriteSetting(SettingId id, std::u16string_view text)
    {
        return WriteValue(id, ValueType::String, {.data = text.data(), .count = text.size()});
    }

    /// Reads a scalar; `value` is left alone on failure.
    template <ScalarValue T>
    Result ReadSetting(SettingId id, T& value)
    {
        ValueBuffer buffer;
        RETURN_IF_FAILED(ReadValue(id, kScalarType<T>, buffer));
        value = buffer.value.As<T>();
        return Result::Ok;
    }

    /// Reads elements, or a text and its terminator, into a span or array of the caller's, without a heap call.
    /// `count` becomes their number (for a text its length), also when too little room gives `Result::OutOfBounds`.
    template <std::ranges::contiguous_range Range, CountedElement T = std::ranges::range_value_t<Range>>
    Result ReadSetting(SettingId id, Range&& room, std::size_t& count)
    {
        ValueBuffer buffer{std::data(room), std::size(room)};
        const Result result = ReadValue(id, kCountedType<T>, buffer);
        count = buffer.value.count;
        return result;
    }

    /// Reads all the elements, growing the vector when its capacity is too small. It is empty on failure.
    template <ArrayElement T, class Allocator>
    Result ReadSetting(SettingId id, std::vector<T, Allocator>& elements)
    {
        return ReadWhole(id, elements);
    }

    Result ReadSetting(SettingId id, std::u16string& text) { return ReadWhole(id, text); }

    /// The untyped forms, in which all the above end.
    virtual Result WriteValue(SettingId id, ValueType type, const SettingValue& value) = 0;
    virtual Result ReadValue(SettingId id, ValueType type, ValueBuffer& buffer) = 0;

protected:
    /// The name, without its namespace, under which the object reports failures.
    virtual const char* ClassName() const = 0;
    Result Report(const char* operation, Result code) const;

private:
    template <class Container>
    Result ReadWhole(SettingId id, Container& elements)
    {
        constexpr ValueType kType = kCountedType<typename Container::value_type>;
        // Room for the default spares most reads a second attempt; the third is for a value that grew meanwhile.
        std::size_t count = IsSettingId(id) ? Describe(id).defaultValue.count : 0;
        Result result = Result::OutOfBounds;
        for (int attempt = 0; attempt < 3 && result == Result::OutOfBounds; ++attempt) {
            result = CatchOutOfMemory("AOrvaneSettingsBase::ReadSetting", [&] {
                elements.resize(std::max(count + TerminatorCount(kType), elements.capacity()));
                return ReadSetting(id, elements, count);
            });
        }
        elements.resize(Failed(result) ? 0 : count);
        return result;
    }
};

} // namespace OrvaneSettings
