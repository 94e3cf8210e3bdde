// Conversions between decibels and linear values, and the floors below which a signal counts as silence.
#pragma once

#include <numbers>
#include <span>

namespace SignalPrimitives {

/// The single-precision epsilon, as an amplitude, a power and a level.
inline constexpr float kAmplitudeFloor = 0x1p-23f;
inline constexpr float kPowerFloor = 0x1p-46f;
inline constexpr float kLevelFloorDb = -138.473798f;

inline constexpr double kNepersPerDb = std::numbers::ln10 / 20;

/// 10^(dB / 20)
float DbToLinear(float db);
/// The same for an array, within the range of `Exp`. `out` may be `db`.
void DbToLinear(std::span<const float> db, std::span<float> out);
/// Exactly 0 below the level floor.
float DbToLinearFloored(float db);

/// 10^(dB / 10)
float DbToPower(float db);
/// 10 log10(power), and the level floor for anything below the power floor or NaN.
float PowerToDbFloored(float power);

} // namespace SignalPrimitives
