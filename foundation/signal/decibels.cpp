/*
 * Turns every conversion to a linear value into a natural exponential, 10^(dB / 20) = e^(dB *
 * kNepersPerDb), which the array form computes in two vector steps.
 */
#include "foundation/signal/decibels.h"

#include "foundation/signal/vector_ops.h"

#include <cmath>

namespace SignalPrimitives {

float DbToLinear(float db)
{
    return static_cast<float>(std::exp(db * kNepersPerDb));
}

void DbToLinear(std::span<const float> db, std::span<float> out)
{
    Scale(db, static_cast<float>(kNepersPerDb), out);
    Exp(out, out);
}

float DbToLinearFloored(float db)
{
    return db < kLevelFloorDb ? 0 : DbToLinear(db);
}

float DbToPower(float db)
{
    // Power is amplitude squared: 10 dB becomes DbToLinear(20) = 10.
    return DbToLinear(2 * db);
}

float PowerToDbFloored(float power)
{
    return power > kPowerFloor ? 10 * std::log10(power) : kLevelFloorDb;
}

} // namespace SignalPrimitives
