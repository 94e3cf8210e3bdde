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

/// For a zlib status, or Z_OK with a length other than the data set's.
Result ReportDamage(int status)
{
    if (status == Z_MEM_ERROR)
        return ReportError(kUnpackContext, Result::OutOfMemory);
    return ReportError(kUnpackContext, Result::ThirdPartyError, u"Damaged data set (zlib status %d)", status);
}

template <class T>
Result Unpack(const EmbeddedDataSet& dataSet, Common::AlignedVector<T>& unpacked)
{
    Common::AlignedVector<T> block = std::exchange(unpacked, {});
    RETURN_IF_FAILED(CatchOutOfMemory(kUnpackContext, [&] { block.resize(dataSet.unpackedSize / sizeof(T)); }));

    auto size = static_cast<uLongf>(block.size() * sizeof(T));
    const int status = uncompress(reinterpret_cast<Bytef*>(block.data()), &size, dataSet.packed.data(),
                                  static_cast<uLong>(dataSet.packed.size()));
    if (status != Z_OK || size != dataSet.unpackedSize)
        return ReportDamage(status);

    unpacked = std::move(block);
    return Result::Ok;
}

/// Inflates into the caller's storage as it asks, so that no piece costs more than its own share. All that zlib asks
/// for comes from room that is taken when it opens, so that reading uses no heap: zlib takes its window only once it
/// first writes.
class CPackedTapsReader final : public OrvaneXPE2::APackedTaps::AReader {
public:
    explicit CPackedTapsReader(const EmbeddedDataSet& dataSet)
    {
        m_stream.next_in = const_cast<Bytef*>(dataSet.packed.data()); // zlib does not write through it
        m_stream.avail_in = static_cast<uInt>(dataSet.packed.size());
        m_stream.zalloc = &Allocate;
        m_stream.zfree = &Free;
        m_stream.opaque = this;
    }
    ~CPackedTapsReader() override
    {
        if (m_isOpen)
            inflateEnd(&m_stream);
    }
    CPackedTapsReader(const CPackedTapsReader&) = delete;
    CPackedTapsReader& operator=(const CPackedTapsReader&) = delete;

    Result Open()
    {
        const int status = inflateInit(&m_stream);
        m_isOpen = status == Z_OK;
        return m_isOpen ? Result::Ok : ReportDamage(status);
    }

    Result Read(std::span<float> taps) override
    {
        m_stream.next_out = reinterpret_cast<Bytef*>(taps.data());
        m_stream.avail_out = static_cast<uInt>(taps.size_bytes());
        while (m_stream.avail_out > 0) {
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END && m_stream.avail_out > 0)
                return ReportDamage(Z_DATA_ERROR); // shorter than it should be
            if (status != Z_OK && status != Z_STREAM_END)
                return ReportDamage(status);
        }
        return Result::Ok;
    }

private:
    // The inflate state (about 7 kB) and a window of the largest size (32 kB), with room for their alignment.
    static constexpr std::size_t kRoom = 48 * 1024;

    static voidpf Allocate(voidpf opaque, uInt items, uInt size)
    {
        auto& reader = *static_cast<CPackedTapsReader*>(opaque);
        constexpr std::size_t kAlignment = alignof(std::max_align_t);
        const std::size_t start = (reader.m_used + kAlignment - 1) / kAlignment * kAlignment;
        const std::size_t length = std::size_t{items} * size;
        if (length > kRoom - std::min(start, kRoom))
            return Z_NULL;
        reader.m_used = start + length;
        return reader.m_room.data() + start;
    }
    static void Free(voidpf /*opaque*/, voidpf /*block*/) {}

    z_stream m_stream{};
    bool m_isOpen = false;
    std::vector<std::byte> m_room = std::vector<std::byte>(kRoom);
    std::size_t m_used = 0;
};

class CPackedRoom final : public OrvaneXPE2::APackedTaps {
public:
    explicit CPackedRoom(const EmbeddedDataSet& dataSet) : m_dataSet(dataSet) {}

    std::size_t Count() const override { return m_dataSet.unpackedSize / sizeof(float); }

    Result Open(std::unique_ptr<AReader>& reader) const override
    {
        auto opened = std::make_unique<CPackedTapsReader>(m_dataSet);
        RETURN_IF_FAILED(opened->Open());
        reader = std::move(opened);
        return Result::Ok;
    }

private:
    const EmbeddedDataSet& m_dataSet;
};

} // namespace

std::shared_ptr<const OrvaneXPE2::APackedTaps> GetPackedRoom(std::int32_t roomId, std::int32_t side)
{
    // One for each room and side, for the life of the process: they hold no more than a reference to the data.
    static const auto rooms = [] {
        std::array<std::array<std::shared_ptr<const OrvaneXPE2::APackedTaps>, 2>, kEmbeddedRoomCount> made;
        for (std::int32_t room = 0; room < kEmbeddedRoomCount; ++room) {
            for (std::int32_t each = 0; each < 2; ++each)
                made[static_cast<std::size_t>(room)][static_cast<std::size_t>(each)] =
                    std::make_shared<CPackedRoom>(*GetEmbeddedDataSet(room, each));
        }
        return made;
    }();
    return roomId >= 0 && roomId < kEmbeddedRoomCount ? rooms[static_cast<std::size_t>(roomId)][side == 0 ? 0 : 1]
                                                      : nullptr;
}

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
