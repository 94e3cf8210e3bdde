// A fuzzer's input read as a series of choices, so that any bytes describe a case and a mutation gives a similar one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace Testing {

/// Past its end the input reads as zeros, which choose the first and plainest of everything.
class CChoices {
public:
    explicit CChoices(std::span<const std::uint8_t> input) : m_rest(input) {}

    bool IsExhausted() const { return m_rest.empty(); }

    template <class Value>
    Value Take()
    {
        std::array<std::byte, sizeof(Value)> bytes{};
        std::ranges::copy(Advance(sizeof(Value)), bytes.begin());
        return std::bit_cast<Value>(bytes);
    }

    /// Takes one byte, or two when there are more than 256 to choose from.
    std::uint32_t Below(std::size_t count)
    {
        return static_cast<std::uint32_t>((count > 256 ? Take<std::uint16_t>() : Take<std::uint8_t>()) % count);
    }

    bool Flag() { return Below(2) != 0; }

    template <class Range>
    auto From(const Range& values)
    {
        return std::data(values)[Below(std::size(values))];
    }

    template <class Value>
    Value OneOf(std::initializer_list<Value> values)
    {
        return From(values);
    }

    /// One of the usual values, or else any at all.
    template <class Value>
    Value Usually(std::initializer_list<Value> values)
    {
        const std::size_t index = Below(values.size() + 1);
        return index < values.size() ? std::data(values)[index] : Take<Value>();
    }

    float AnyFloat()
    {
        using Limits = std::numeric_limits<float>;
        return Usually({0.0f, 1.0f, -1.0f, 1e30f, -1e30f, 700.0f, -700.0f, 1e5f, 1e-30f, Limits::max(),
                        Limits::denorm_min(), Limits::infinity(), Limits::quiet_NaN()});
    }

    /// Fewer than `count` when the input ends.
    std::vector<std::byte> Bytes(std::size_t count = std::numeric_limits<std::size_t>::max())
    {
        const std::span<const std::byte> bytes = Advance(count);
        return {bytes.begin(), bytes.end()};
    }

private:
    std::span<const std::byte> Advance(std::size_t count)
    {
        const auto taken = m_rest.first(std::min(count, m_rest.size()));
        m_rest = m_rest.subspan(taken.size());
        return std::as_bytes(taken);
    }

    std::span<const std::uint8_t> m_rest;
};

} // namespace Testing
