// The impulse responses that the module carries, compressed: three bases for virtual surround and six rooms for
// reverberation. README.md says how they are made.
#pragma once

#include "engine/filters/packed_taps.h"
#include "foundation/aligned_buffer.h"
#include "foundation/result.h"

#include <array>
#include <cstdint>
#include <span>

namespace OrvaneClients {

inline constexpr std::uint32_t kEmbeddedSampleRate = 48000;
inline constexpr std::int32_t kEmbeddedBaseCount = 3;
inline constexpr std::int32_t kEmbeddedRoomCount = 6;

// A zlib stream does not say how long its content is, so the generator is held to these sizes.
inline constexpr std::size_t kEmbeddedBaseBytes = 151888;
inline constexpr std::array<std::size_t, kEmbeddedRoomCount> kEmbeddedRoomTaps{7192, 20079, 55960, 47849, 96000, 95093};

struct EmbeddedDataSet {
    std::span<const std::uint8_t> packed;
    std::size_t unpackedSize = 0; ///< In bytes.
};

/// Base 0 is for headphones, 1 for speakers at ±30°, 2 for close speakers at ±10°. Null for any other id.
const EmbeddedDataSet* GetEmbeddedBase(std::int32_t baseId);

/// Side 0 is a room's left response, any other its right. Null for an id out of range.
const EmbeddedDataSet* GetEmbeddedDataSet(std::int32_t roomId, std::int32_t side);

/// A room's response on one side, to be inflated a piece at a time as a filter is formatted. Null for an id out of
/// range.
std::shared_ptr<const OrvaneXPE2::APackedTaps> GetPackedRoom(std::int32_t roomId, std::int32_t side);

/// Inflates a room into its taps, or a base into its chunks, in the storage that the vector has if that is large
/// enough. A failure leaves it empty.
Result UnpackEmbeddedDataSet(const EmbeddedDataSet& dataSet, Common::AlignedVector<float>& taps);
Result UnpackEmbeddedDataSet(const EmbeddedDataSet& dataSet, Common::AlignedVector<std::byte>& bytes);

} // namespace OrvaneClients
