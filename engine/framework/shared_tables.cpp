/*
 * Builds, frees and applies the transforms and float tables of an engine instance, filed by kind
 * and order. Provide must have built an order before Forward or Inverse uses it, and Retain later
 * drops those no longer needed. All transforms share one work buffer, so calls on the same object
 * must not overlap.
 */
#include "engine/framework/shared_tables.h"

#include "engine/framework/signal_types.h"

#include <cmath>

namespace OrvaneXPE2 {
namespace {

float TableEntry(ETable kind, std::size_t index, std::size_t length)
{
    // The index is divided by the full length, so position never reaches 1: a rising ramp of 4
    // holds 0, 0.25, 0.5, 0.75. The falling ramp complements it to 1 at each index.
    const double position = static_cast<double>(index) / static_cast<double>(length);
    switch (kind) {
    case ETable::RisingRamp:
        return static_cast<float>(position);
    case ETable::FallingRamp:
        return static_cast<float>(1 - position);
    case ETable::SineWindow:
        return static_cast<float>(std::sin(std::numbers::pi * position));
    case ETable::SquaredSineWindow:
        return static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * position));
    default:
        // Index 1 keeps its sign although it is odd; a table of 8 reads 1, 1, 1, -1, 1, -1, 1, -1.
        return index >= 3 && index % 2 == 1 ? -1.0f : 1.0f;
    }
}

} // namespace

Result ValidateTableOrder(std::string_view context, std::size_t order)
{
    if (order > kMaxTableOrder)
        return ReportError(context, Result::InvalidParameter, u"Block size is too large for the transforms");
    return Result::Ok;
}

Result CSharedTables::Provide(const TableNeeds& needs)
{
    constexpr std::string_view kContext = "OrvaneXPE2::CSharedTables::Provide";
    for (std::size_t kind = 0; kind < kTableKinds; ++kind) {
        for (const std::size_t order : CSetBits(needs.orders[kind])) {
            // A mask can ask for orders up to 63, and Build indexes its arrays without a check.
            RETURN_IF_FAILED(ValidateTableOrder(kContext, order));
            RETURN_IF_FAILED(
                CatchOutOfMemory(kContext, [&] { Build(static_cast<ETable>(kind), static_cast<unsigned>(order)); }));
        }
    }
    return Result::Ok;
}

void CSharedTables::Build(ETable kind, unsigned order)
{
    if (kind == ETable::RealFft) {
        auto& transform = m_transforms[order];
        if (!transform)
            transform = std::make_unique<SignalPrimitives::CRealFft>(order);
        // This runs for an existing transform too, so a resize that ran out of memory is tried
        // again by the next Provide. The buffer only grows, to suit the largest transform built.
        if (m_transformWork.size() < transform->WorkSize())
            m_transformWork.resize(transform->WorkSize());
    } else if (auto& table = m_tables[static_cast<std::size_t>(kind)][order]; table.empty()) {
        // Only an empty table is filled, so spans handed out by Table stay valid until Retain
        // drops that order.
        table.resize(std::size_t{1} << order);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = TableEntry(kind, i, table.size());
    }
}

void CSharedTables::Retain(const TableNeeds& needs)
{
    for (std::size_t kind = 0; kind < kTableKinds; ++kind) {
        for (std::size_t order = 0; order <= kMaxTableOrder; ++order) {
            if (HasBit(needs.orders[kind], order))
                continue;
            if (static_cast<ETable>(kind) == ETable::RealFft)
                m_transforms[order].reset();
            else
                m_tables[kind][order] = Common::AlignedVector<float>();
        }
    }
}

void CSharedTables::Forward(std::span<const float> samples, std::span<float> spectrum)
{
    // The order is the number of trailing zero bits, 10 for 1024 samples. The length must
    // therefore be a power of two whose transform has been built.
    m_transforms[std::countr_zero(samples.size())]->Forward(samples, spectrum, m_transformWork);
}

void CSharedTables::Inverse(std::span<const float> spectrum, std::span<float> samples)
{
    m_transforms[std::countr_zero(spectrum.size())]->Inverse(spectrum, samples, m_transformWork);
}

} // namespace OrvaneXPE2
