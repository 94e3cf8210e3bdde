#include "clients/data/embedded_data.h"

#include "clients/data/packed_files.h"

#include <utility>
#include <zlib.h>

namespace OrvaneClients {
namespace {

constexpr std::string_view kUnpackContext = "OrvaneClients::UnpackEmbeddedDataSet";

struct Records {
    std::array<EmbeddedDataSet, kEmbeddedBaseCount> bases;
    std::array<EmbeddedDataSet, kEmbeddedRoomCount> leftRooms;
    std::array<EmbeddedDataSet, kEmbeddedRoomCount> rightRooms;

    Records()
    {
        for (std::size_t id = 0; id < bases.size(); ++id)
            bases[id] = {kPackedBases[id], kEmbeddedBaseBytes};
        for (std::size_t id = 0; id < leftRooms.size(); ++id) {
            leftRooms[id] = {kPackedLeftRooms[id], kEmbeddedRoomTaps[id] * sizeof(float)};
            rightRooms[id] = {kPackedRightRooms[id], kEmbeddedRoomTaps[id] * sizeof(float)};
        }
    }
};

const Records& GetRecords()
{
    static const Records records;
    return records;
}

const EmbeddedDataSet* Find(std::span<const EmbeddedDataSet> records, std::int32_t id)
{
    return id >= 0 && id < std::ssize(records) ? &records[static_cast<std::size_t>(id)] : nullptr;
}

template <class T>
Result Unpack(const EmbeddedDataSet& dataSet, Common::AlignedVector<T>& unpacked)
{
    Common::AlignedVector<T> block = std::exchange(unpacked, {});
    RETURN_IF_FAILED(CatchOutOfMemory(kUnpackContext, [&] { block.resize(dataSet.unpackedSize / sizeof(T)); }));

    auto size = static_cast<uLongf>(block.size() * sizeof(T));
    const int status = uncompress(reinterpret_cast<Bytef*>(block.data()), &size, dataSet.packed.data(),
                                  static_cast<uLong>(dataSet.packed.size()));
    if (status == Z_MEM_ERROR)
        return ReportError(kUnpackContext, Result::OutOfMemory);
    if (status != Z_OK || size != dataSet.unpackedSize)
        return ReportError(kUnpackContext, Result::ThirdPartyError, u"Damaged data set (zlib status %d)", status);

    unpacked = std::move(block);
    return Result::Ok;
}

} // namespace

const EmbeddedDataSet* GetEmbeddedBase(std::int32_t baseId)
{
    return Find(GetRecords().bases, baseId);
}

const EmbeddedDataSet* GetEmbeddedDataSet(std::int32_t roomId, std::int32_t side)
{
    return Find(side == 0 ? GetRecords().leftRooms : GetRecords().rightRooms, roomId);
}

Result UnpackEmbeddedDataSet(const EmbeddedDataSet& dataSet, Common::AlignedVector<float>& taps)
{
    return Unpack(dataSet, taps);
}

Result UnpackEmbeddedDataSet(const EmbeddedDataSet& dataSet, Common::AlignedVector<std::byte>& bytes)
{
    return Unpack(dataSet, bytes);
}

} // namespace OrvaneClients
