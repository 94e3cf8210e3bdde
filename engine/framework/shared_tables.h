// The transforms and windows of one engine instance, each built once for all the units that ask for it.
#pragma once

#include "foundation/aligned_buffer.h"
#include "foundation/result.h"
#include "foundation/signal/fft.h"

#include <memory>

namespace OrvaneXPE2 {

/// The kinds of table, each of n = 2^order entries.
enum class ETable {
    RealFft,
    RisingRamp,        ///< i / n
    FallingRamp,       ///< (n - i) / n
    SineWindow,        ///< sin(pi i / n)
    SquaredSineWindow, ///< the same, squared
    ConjugationSigns,  ///< 1, but -1 at the imaginary values of a packed spectrum
};

inline constexpr std::size_t kTableKinds = 6;
inline constexpr unsigned kMaxTableOrder = SignalPrimitives::kMaxFftOrder;

/// Refuses an order, and so a block size, for which there are no tables.
Result ValidateTableOrder(std::string_view context, std::size_t order);

/// Per kind of table, bit n asks for order n.
struct TableNeeds {
    void Add(ETable kind, unsigned order) { orders[static_cast<std::size_t>(kind)] |= std::uint64_t{1} << order; }

    std::array<std::uint64_t, kTableKinds> orders{};
};

class CSharedTables {
public:
    /// Builds the tables that are missing. Those in use stay where they are, even when this fails.
    Result Provide(const TableNeeds& needs);

    /// Frees every table but these.
    void Retain(const TableNeeds& needs);

    std::span<const float> Table(ETable kind, unsigned order) const
    {
        return m_tables[static_cast<std::size_t>(kind)][order];
    }

    /// The real transform of the given span's length, into and out of the packed layout; in place is allowed.
    void Forward(std::span<const float> samples, std::span<float> spectrum);
    void Inverse(std::span<const float> spectrum, std::span<float> samples);

private:
    void Build(ETable kind, unsigned order);

    std::array<std::unique_ptr<SignalPrimitives::CRealFft>, kMaxTableOrder + 1> m_transforms;
    Common::AlignedVector<float> m_transformWork;
    std::array<std::array<Common::AlignedVector<float>, kMaxTableOrder + 1>, kTableKinds> m_tables;
};

} // namespace OrvaneXPE2
