#include "foundation/registry_helper.h"

#include "foundation/guid_text.h"
#include "foundation/log.h"
#include "foundation/registry_security.h"
#include "platform/terminated_text.h"

#include <algorithm>
#include <bit>

namespace Win32Helper::RegistryHelper {
namespace {

using namespace Platform;

static_assert(std::endian::native == std::endian::little, "numbers and bitsets are stored as they lie in memory");

// Reports in the context of one of this file's operations.
template <class... Args>
Result Fail(const char* operation, Result code, const char16_t* format = nullptr, const Args&... args)
{
    std::array<char, 64> context;
    Common::FormatNarrow(context, "Win32Helper::RegistryHelper::%s", operation);
    return ReportError(context.data(), code, format, args...);
}

// The code of a failed read or write of a value.
Result ToResult(ErrorNumber error, Result otherwise)
{
    switch (error) {
    case kErrorFileNotFound:
        return Result::NotFound;
    case kErrorKeyDeleted:
        return Result::Unavailable;
    default:
        return otherwise;
    }
}

// `missing` is a reference because the read that sets it is an argument of the same call.
Result RequirePresent(const char* operation, Result result, const bool& missing)
{
    return !Failed(result) && missing ? Fail(operation, Result::NotFound) : result;
}

Result Write(const char* operation, const CRegistryKey& key, std::u16string_view name, ValueType type,
             std::span<const std::byte> data, const char16_t* errorFormat = nullptr)
{
    if (!key.IsOpen())
        return Fail(operation, Result::InvalidParameter);
    if (const ErrorNumber error = key.SetValue(name, type, data))
        return Fail(operation, ToResult(error, Result::CannotWrite), errorFormat, error);
    return Result::Ok;
}

Result ReadRequiredDword(const char* operation, const CRegistryKey& key, std::u16string_view name, std::uint32_t& value)
{
    bool missing = false;
    return RequirePresent(operation, TryGetDwValue(key, name, value, missing), missing);
}

// Gives the code without reporting it.
Result QueryText(const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text)
{
    if (!key.IsOpen() || text.empty())
        return Result::InvalidParameter;
    ValueInfo info;
    if (const ErrorNumber error = key.QueryValue(name, std::as_writable_bytes(text), info))
        return ToResult(error, Result::CannotWrite);
    if (info.type != ValueType::String)
        return Result::InvalidParameter;

    // The registry holds whatever bytes it was given: the terminator may be missing.
    const std::size_t length = info.size / sizeof(char16_t);
    if (length < text.size())
        text[length] = u'\0';
    else if (std::ranges::find(text, u'\0') == text.end())
        return Result::CannotWrite;
    return Result::Ok;
}

Result ReadText(const char* operation, const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text,
                bool& missing)
{
    const Result result = QueryText(key, name, text);
    missing = result == Result::NotFound;
    if (!Failed(result) || missing)
        return Result::Ok;
    std::ranges::fill(text, u'\0');
    return Fail(operation, result);
}

// Gives the code without reporting it.
Result QueryBinary(const CRegistryKey& key, std::u16string_view name, std::span<std::byte> data, std::size_t& size,
                   bool& missing)
{
    ValueInfo info;
    const ErrorNumber error = key.QueryValue(name, data, info);
    size = info.size;
    missing = error == kErrorFileNotFound || error == kErrorKeyDeleted;
    if (!key.IsOpen())
        return Result::InvalidParameter;
    if (missing)
        return Result::Ok;
    if (error && error != kErrorMoreData)
        return Result::CannotRead;
    if (info.type != ValueType::Binary)
        return Result::InvalidParameter;
    return error ? Result::OutOfBounds : Result::Ok;
}

Result ToEnumerationResult(ErrorNumber error)
{
    switch (error) {
    case kErrorSuccess:
        return Result::Ok;
    case kErrorNoMoreItems:
        return Result::NotFound;
    case kErrorMoreData:
        return Result::OutOfBounds;
    default:
        return Result::CannotRead;
    }
}

} // namespace

Result CreateSubKey(const CRegistryKey& parent, std::u16string_view path, bool isVolatile, CRegistryKey& key)
{
    KeyOptions options{.isVolatile = isVolatile};
    bool isNew = false;
    if (Failed(CRegistrySecurityDescriptor::Shared().GetSecurityDescriptor(options.security)) ||
        parent.CreateKey(path, options, key, &isNew) != kErrorSuccess)
        return Fail(__func__, Result::CannotOpen);
    return isNew ? Result::Ok : Fail(__func__, Result::AlreadyExists);
}

Result EnsureSubKey(const CRegistryKey& parent, std::u16string_view path, CRegistryKey& key)
{
    const Result result = CreateSubKey(parent, path, false, key);
    return result == Result::AlreadyExists ? Result::Ok : result;
}

Result OpenSubKey(const CRegistryKey& parent, std::u16string_view path, CRegistryKey& key)
{
    const ErrorNumber error = parent.OpenKey(path, key);
    if (!error)
        return Result::Ok;
    if (error == kErrorFileNotFound || error == kErrorKeyDeleted)
        return Fail(__func__, Result::NotFound, u"%s", path);
    Log(LogLevel::Trace, u"Win32Helper::RegistryHelper::OpenSubKeyError %ld %s", error, path);
    return Fail(__func__, Result::CannotOpen);
}

Result GetSubKeysInfo(const CRegistryKey& key, std::vector<std::u16string>& names)
{
    names.clear();
    KeyInfo info;
    if (key.QueryInfo(info) != kErrorSuccess)
        return Fail(__func__, Result::CannotRead);
    return GetSubKeyNames(key, info.subKeyCount, std::size_t{info.longestSubKeyName} + 1, names);
}

Result GetSubKeyNames(const CRegistryKey& key, std::uint32_t count, std::size_t capacity,
                      std::vector<std::u16string>& names)
{
    names.clear();
    std::array<char16_t, kKeyNameBufferSize> buffer;
    const auto name = std::span(buffer).first(std::min(capacity, buffer.size()));
    try {
        for (std::uint32_t index = 0; index < count; ++index) {
            const Result result = ToEnumerationResult(key.EnumerateKey(index, name));
            if (!Failed(result))
                names.emplace_back(name.data());
            else if (result != Result::CannotRead)
                return Fail(__func__, result);
        }
    } catch (const std::bad_alloc&) {
        return Fail(__func__, Result::OutOfMemory);
    }
    return Result::Ok;
}

Result GetSubKeyName(const CRegistryKey& key, std::uint32_t index, std::span<char16_t> name)
{
    const Result result = ToEnumerationResult(key.EnumerateKey(index, name));
    return Failed(result) ? Fail(__func__, result) : result;
}

Result SetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t value)
{
    return Write(__func__, key, name, ValueType::Dword, std::as_bytes(std::span(&value, 1)));
}

Result TryGetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t& value, bool& missing)
{
    missing = false;
    if (!key.IsOpen())
        return Fail(__func__, Result::InvalidParameter);
    std::uint32_t stored = 0;
    ValueInfo info;
    const ErrorNumber error = key.QueryValue(name, std::as_writable_bytes(std::span(&stored, 1)), info);
    missing = error == kErrorFileNotFound;
    if (missing)
        return Result::Ok;
    if (error)
        return Fail(__func__, ToResult(error, Result::CannotRead));
    if (info.type != ValueType::Dword || info.size != sizeof(stored))
        return Fail(__func__, Result::InvalidParameter);
    value = stored;
    return Result::Ok;
}

Result GetDwValue(const CRegistryKey& key, std::u16string_view name, std::uint32_t& value)
{
    return ReadRequiredDword(__func__, key, name, value);
}

Result GetBoolValue(const CRegistryKey& key, std::u16string_view name, bool& value)
{
    std::uint32_t stored = 0;
    const Result result = ReadRequiredDword(__func__, key, name, stored);
    value = stored != 0;
    return result;
}

Result GetFloatValue(const CRegistryKey& key, std::u16string_view name, float& value)
{
    std::uint32_t bits = 0;
    RETURN_IF_FAILED(ReadRequiredDword(__func__, key, name, bits));
    value = std::bit_cast<float>(bits);
    return Result::Ok;
}

Result SetStringValue(const CRegistryKey& key, std::u16string_view name, std::u16string_view text)
{
    try {
        return Write(__func__, key, name, ValueType::String, std::as_bytes(CTerminatedText(text).WithTerminator()));
    } catch (const std::bad_alloc&) {
        return Fail(__func__, Result::OutOfMemory);
    }
}

Result TryGetStringValue(const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text, bool& missing)
{
    return ReadText(__func__, key, name, text, missing);
}

Result GetStringValue(const CRegistryKey& key, std::u16string_view name, std::span<char16_t> text)
{
    bool missing = false;
    return RequirePresent(__func__, TryGetStringValue(key, name, text, missing), missing);
}

Result SetGuidValue(const CRegistryKey& key, std::u16string_view name, const GUID& guid)
{
    return SetStringValue(key, name, Common::GUID::GuidToString(guid).data());
}

Result GetGuidValue(const CRegistryKey& key, std::u16string_view name, GUID& guid, bool& missing)
{
    std::array<char16_t, 40> text;
    RETURN_IF_FAILED(ReadText(__func__, key, name, text, missing));
    if (!missing && Failed(Common::GUID::StringToGuid(text.data(), guid)))
        guid = {};
    return Result::Ok;
}

Result GetGuidValue(const CRegistryKey& key, std::u16string_view name, GUID& guid)
{
    bool missing = false;
    return RequirePresent(__func__, GetGuidValue(key, name, guid, missing), missing);
}

Result SetBinaryValue(const CRegistryKey& key, std::u16string_view name, std::span<const std::byte> data)
{
    return Write(__func__, key, name, ValueType::Binary, data);
}

Result TryGetBinaryValue(const CRegistryKey& key, std::u16string_view name, std::span<std::byte> data,
                         std::size_t& size, bool& missing)
{
    const Result result = QueryBinary(key, name, data, size, missing);
    return Failed(result) ? Fail(__func__, result) : result;
}

Result TryGetBinarySize(const CRegistryKey& key, std::u16string_view name, std::size_t& size, bool& missing)
{
    const Result result = QueryBinary(key, name, {}, size, missing);
    return Failed(result) && result != Result::OutOfBounds ? Fail(__func__, result) : Result::Ok;
}

Result SetBitsetValue(const CRegistryKey& key, std::u16string_view name, std::span<const std::uint64_t> words)
{
    return Write(__func__, key, name, ValueType::Binary, std::as_bytes(words), u"RegSetValueEx returned 0x%X");
}

Result GetBitsetValue(const CRegistryKey& key, std::u16string_view name, std::span<std::uint64_t> words)
{
    const auto bytes = std::as_writable_bytes(words);
    ValueInfo info;
    const ErrorNumber error = key.QueryValue(name, bytes, info);
    const bool isValid = !error && info.type == ValueType::Binary;
    std::ranges::fill(bytes.subspan(isValid ? info.size : 0), std::byte{0});
    if (isValid)
        return Result::Ok;

    if (!key.IsOpen())
        return Fail(__func__, Result::InvalidParameter);
    if (!error)
        return Fail(__func__, Result::InvalidParameter, u"Reg key type differs from REG_BINARY");
    const Result code = ToResult(error, error == kErrorMoreData ? Result::OutOfBounds : Result::CannotRead);
    return Fail(__func__, code, u"RegQueryValueEx returned 0x%X", error);
}

} // namespace Win32Helper::RegistryHelper
