/*
 * Checks which ids lead to an embedded record, and how unpacking fails on damaged data or without
 * memory.
 */
#include "clients/data/embedded_data.h"

#include "tests/support/heap_probe.h"
#include "tests/support/log_capture.h"

namespace OrvaneClients {
namespace {

TEST(EmbeddedData, OnlyKnownIdsHaveRecords)
{
    EXPECT_EQ(GetEmbeddedBase(-1), nullptr);
    EXPECT_EQ(GetEmbeddedBase(3), nullptr);
    EXPECT_EQ(GetEmbeddedDataSet(-1, 0), nullptr);
    EXPECT_EQ(GetEmbeddedDataSet(6, 1), nullptr);
    EXPECT_NE(GetEmbeddedDataSet(5, 0), GetEmbeddedDataSet(5, 1));
    // A second argument outside 0 and 1 finds the same record as 1.
    EXPECT_EQ(GetEmbeddedDataSet(5, -7), GetEmbeddedDataSet(5, 1));
}

TEST(EmbeddedData, AFailedUnpackIsReportedAndChangesNothing)
{
    Testing::CLogCapture log;
    const EmbeddedDataSet& room = *GetEmbeddedDataSet(0, 0);
    Common::AlignedVector<float> taps{1, 2};

    // One set is cut short; the others are intact but declare one float too few or too many, so a
    // size mismatch must fail in either direction.
    for (const EmbeddedDataSet& damaged :
         {EmbeddedDataSet{room.packed.first(100), room.unpackedSize},
          EmbeddedDataSet{room.packed, room.unpackedSize - 4}, EmbeddedDataSet{room.packed, room.unpackedSize + 4}})
        EXPECT_TRUE(log.Reported(UnpackEmbeddedDataSet(damaged, taps), Result::ThirdPartyError, "Damaged data set"));

    // Set up only now, so that the damaged sets fail by their content and this intact one for want
    // of memory.
    const Testing::CHeapProbe probe(0);
    EXPECT_EQ(UnpackEmbeddedDataSet(room, taps), Result::OutOfMemory);
    EXPECT_TRUE(taps.empty());
}

} // namespace
} // namespace OrvaneClients
