// What a setting can be: the client it addresses, its class, the store that supplies it and the type of its value.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace OrvaneSettings {

/// The kind of client that a setting addresses, and that a stream belongs to.
enum class ClientKind : std::int32_t {
    Render = 0,
    Communication = 1,
    Capture = 2,
    OutputDevice = 3,
    Overlay = 4,
    Identity = 6,
};

enum class SettingClass : std::uint32_t {
    Control = 0,  ///< kept in a store, and copied from there into streams
    Reported = 1, ///< written by the component
};

enum class SettingSource : std::uint32_t { Global = 0, Profile = 1, Application = 2, Device = 3 };

/// Whether a setting exists in this build. An absent one keeps its id and its name, but has no value.
enum class SettingState : std::uint8_t { Absent = 0, Present = 1 };

enum class ValueType : std::uint32_t {
    Boolean = 0,
    Integer = 1,
    Float = 2,
    PairArray = 3,
    FloatArray = 4,
    String = 5,
    NameArray = 6,
    ByteArray = 7,
};

/// An element of `ValueType::PairArray`: a radar bar or the point of a curve.
struct FloatPair {
    float first;
    float second;

    bool operator==(const FloatPair&) const = default;
};

/// An element of `ValueType::NameArray`.
using NameRecord = std::array<char16_t, 512>;

constexpr bool IsScalar(ValueType type)
{
    return type <= ValueType::Float;
}

/// Bytes of a scalar, or of one element of a counted value.
constexpr std::size_t ElementSize(ValueType type)
{
    constexpr std::array<std::size_t, 8> kSizes{1, 4, 4, 8, 4, 2, 1024, 1};
    return kSizes[static_cast<std::size_t>(type)];
}

/// Elements that a value holds beyond its count: the terminator of a string.
constexpr std::size_t TerminatorCount(ValueType type)
{
    return type == ValueType::String ? 1 : 0;
}

template <class T>
concept ScalarValue = std::same_as<T, bool> || std::same_as<T, std::int32_t> || std::same_as<T, float>;

template <class T>
concept ArrayElement = std::same_as<T, FloatPair> || std::same_as<T, float> || std::same_as<T, NameRecord> ||
    std::same_as<T, std::byte> || std::same_as<T, std::uint8_t>;

template <class T>
concept CountedElement = ArrayElement<T> || std::same_as<T, char16_t>;

template <ScalarValue T>
inline constexpr ValueType kScalarType = std::same_as<T, bool>    ? ValueType::Boolean
                                         : std::same_as<T, float> ? ValueType::Float
                                                                  : ValueType::Integer;

template <CountedElement T>
inline constexpr ValueType kCountedType = std::same_as<T, FloatPair>    ? ValueType::PairArray
                                          : std::same_as<T, float>      ? ValueType::FloatArray
                                          : std::same_as<T, char16_t>   ? ValueType::String
                                          : std::same_as<T, NameRecord> ? ValueType::NameArray
                                                                        : ValueType::ByteArray;

/// A value of any type, which is known from elsewhere. It refers to the elements of a counted value.
struct SettingValue {
    std::uint32_t bits = 0; ///< of a scalar
    const void* data = nullptr;
    std::size_t count = 0; ///< of elements; the terminator of a string is neither counted nor needed

    template <ScalarValue T>
    static constexpr SettingValue Of(T value)
    {
        if constexpr (std::same_as<T, float>)
            return {.bits = std::bit_cast<std::uint32_t>(value)};
        else
            return {.bits = static_cast<std::uint32_t>(value)};
    }

    template <ScalarValue T>
    constexpr T As() const
    {
        if constexpr (std::same_as<T, float>)
            return std::bit_cast<float>(bits);
        else
            return static_cast<T>(bits);
    }
};

/// Where a read puts a value of any type.
struct ValueBuffer {
    void* data = nullptr;     ///< for the elements of a counted value
    std::size_t capacity = 0; ///< in elements, the terminator of a string included
    SettingValue value;       ///< what was read; its count is also set when the capacity was too small

    /// Copies `source` here, or only its count when it does not fit.
    bool Assign(ValueType type, const SettingValue& source);
};

} // namespace OrvaneSettings
