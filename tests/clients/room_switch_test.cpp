// A room that takes over from another in a running stream is heard as a cross-fade between the two, whichever is the
// longer: neither a click nor a thump beyond what either room makes of itself.
#include "tests/clients/switch_measures.h"

namespace Testing {
namespace {

using Rooms = CClientFixture;

TEST_F(Rooms, EveryPairOfRoomsTakesOverWithoutAClickOrAThump)
{
    CSwitchMeasurer measurer;
    for (const SwitchCase& change : ShareOfProgram(RoomPairs())) {
        for (const Probe probe : {Probe::Click, Probe::Thump}) {
            const Verdict verdict = measurer.Judge(change, probe);
            EXPECT_TRUE(verdict.passes) << change.name << ": "
                                        << (probe == Probe::Click ? "a click of " : "a thump of ") << verdict.switchedDb
                                        << " dB, unswitched " << verdict.unswitchedDb;
        }
    }
}

} // namespace
} // namespace Testing
