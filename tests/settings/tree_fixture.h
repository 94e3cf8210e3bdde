// A freshly registered settings tree, seen from outside as the companion application sees it: by raw registry
// calls and with every name spelled out.
#pragma once

#include "foundation/guid_text.h"
#include "foundation/text.h"
#include "platform/registry.h"
#include "platform/registry_sandbox.h"
#include "settings/tree_creation.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace Testing {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

inline const std::string kNullGuidText = "{00000000-0000-0000-0000-000000000000}";
// Has to stay below kNullGuidText, which its initialiser reads: the two are initialised in this
// order.
inline const std::string kDefaultProfile = "Profiles\\" + kNullGuidText;

inline std::string ToText(const GUID& id)
{
    return Common::WideToUtf8(Common::GUID::GuidToString(id).data());
}

/// The bytes of a text and its terminator.
inline Bytes WideBytes(std::string_view text)
{
    const std::u16string wide = Common::Utf8ToWide(text);
    const auto* first = reinterpret_cast<const std::uint8_t*>(wide.c_str());
    // The extra character is the terminator that c_str guarantees: "a" becomes the four bytes 'a',
    // 0, 0, 0.
    return {first, first + (wide.size() + 1) * sizeof(char16_t)};
}

/// The bytes of half a modification set.
inline Bytes Bits(std::size_t size, std::initializer_list<int> bits)
{
    Bytes bytes(size);
    // Bit 93 is bit 5 of byte 11, as 93 = 11 * 8 + 5. A bit beyond the size makes at throw, which
    // fails the test.
    for (const int bit : bits)
        bytes.at(bit / 8) |= 1 << (bit % 8);
    return bytes;
}

/// A key under the settings root, made if need be. A value that is missing or of another type reads as nothing.
class CRawKey {
public:
    // Naming a key makes it, so to ask whether one is there, use Exists, which only opens.
    explicit CRawKey(const std::string& path)
    {
        EXPECT_EQ(Machine().CreateKey(FullPath(path), {}, m_key), Platform::kErrorSuccess) << path;
    }

    static void Create(const std::string& path) { const CRawKey key(path); }

    static bool Exists(const std::string& path)
    {
        Platform::CRegistryKey key;
        return Machine().OpenKey(FullPath(path), key) == Platform::kErrorSuccess;
    }

    static void Delete(const std::string& path)
    {
        EXPECT_EQ(Machine().DeleteTree(FullPath(path)), Platform::kErrorSuccess);
    }

    std::optional<Bytes> Binary(std::string_view name, Platform::ValueType type = Platform::ValueType::Binary) const
    {
        // Room for the largest value that the store tests write, 9493 bytes, with some to spare;
        // the buffer is then cut to the size reported.
        Bytes bytes(16384);
        Platform::ValueInfo info;
        if (m_key.QueryValue(Common::Utf8ToWide(name), std::as_writable_bytes(std::span(bytes)), info) ||
            info.type != type)
            return std::nullopt;
        bytes.resize(info.size);
        return bytes;
    }

    std::optional<std::uint32_t> Dword(std::string_view name) const
    {
        const std::optional<Bytes> bytes = Binary(name, Platform::ValueType::Dword);
        if (!bytes || bytes->size() != 4)
            return std::nullopt;
        // The four bytes are taken in memory order, so 1, 0, 0, 0 reads as 1 on a little-endian
        // machine.
        return std::bit_cast<std::uint32_t>(std::array{bytes->at(0), bytes->at(1), bytes->at(2), bytes->at(3)});
    }

    std::optional<std::string> Text(std::string_view name) const
    {
        const std::optional<Bytes> bytes = Binary(name, Platform::ValueType::String);
        return bytes ? std::optional(Common::WideToUtf8(reinterpret_cast<const char16_t*>(bytes->data())))
                     : std::nullopt;
    }

    void SetBinary(std::string_view name, const Bytes& bytes) const
    {
        Set(name, Platform::ValueType::Binary, std::as_bytes(std::span(bytes)));
    }
    void SetDword(std::string_view name, std::uint32_t value) const
    {
        Set(name, Platform::ValueType::Dword, std::as_bytes(std::span(&value, 1)));
    }
    // The registry has no type for floats; they are kept as the bits of a DWORD, 3.0f as
    // 0x40400000.
    void SetFloat(std::string_view name, float value) const { SetDword(name, std::bit_cast<std::uint32_t>(value)); }

    void SetText(std::string_view name, std::string_view text) const
    {
        const Bytes bytes = WideBytes(text);
        Set(name, Platform::ValueType::String, std::as_bytes(std::span(bytes)));
    }

    void Remove(std::string_view name) const
    {
        EXPECT_EQ(m_key.DeleteValue(Common::Utf8ToWide(name)), Platform::kErrorSuccess);
    }

    Names SubKeys() const
    {
        Names names;
        std::array<char16_t, Platform::kKeyNameBufferSize> name;
        // The number of names found so far is the next index, and the first failure ends the list.
        // Nothing may add or remove subkeys meanwhile, or names could be skipped.
        while (m_key.EnumerateKey(static_cast<std::uint32_t>(names.size()), name) == Platform::kErrorSuccess)
            names.push_back(Common::WideToUtf8(name.data()));
        return names;
    }

    std::uint32_t ValueCount() const
    {
        Platform::KeyInfo info;
        EXPECT_EQ(m_key.QueryInfo(info), Platform::kErrorSuccess);
        return info.valueCount;
    }

    // A reference into this object, which must outlive whoever keeps it.
    const Platform::CRegistryKey& Key() const { return m_key; }

private:
    static const Platform::CRegistryKey& Machine() { return Platform::CRegistryKey::LocalMachine(); }

    static std::u16string FullPath(const std::string& path)
    {
        return u"Software\\Orvane\\ORVANEV2_2.0.0\\OrvaneSettings\\" + Common::Utf8ToWide(path);
    }

    void Set(std::string_view name, Platform::ValueType type, std::span<const std::byte> data) const
    {
        EXPECT_EQ(m_key.SetValue(Common::Utf8ToWide(name), type, data), Platform::kErrorSuccess);
    }

    Platform::CRegistryKey m_key;
};

// Members are built before the constructor's body, so the sandbox is in place and the log is
// capturing when the tree is created. Members of derived fixtures come later still and can open
// keys at once. Destruction runs in reverse, so the sandbox outlasts them.
class CTreeFixture : public testing::Test {
protected:
    CTreeFixture() { EXPECT_OK(OrvaneSettings::CreateSettingsRegistryTree()); }

    Platform::CRegistrySandbox m_sandbox;
    CLogCapture m_log{LogLevel::Trace};
};

/// A setting whose read must succeed.
template <class T, class Settings, class Id>
T Read(Settings& settings, Id id)
{
    // A failed read marks the test as failed but still returns, with a zero or empty value unless
    // ReadSetting changed it.
    T value{};
    EXPECT_OK(settings.ReadSetting(id, value)) << "setting " << id;
    return value;
}

} // namespace Testing
