// A switch that changes no sample is not heard: a meter, the sound radar, a flat equaliser, or a setting of an effect
// that is off leave the output as the stream left alone plays it, with every other effect on.
#include "tests/clients/switch_measures.h"

namespace Testing {
namespace {

using Unheard = CClientFixture;

TEST_F(Unheard, ASwitchThatChangesNoSampleLeavesTheOutputAlone)
{
    constexpr double kUnheardDb = -100;
    CSwitchMeasurer measurer;
    for (const SwitchCase& change : ShareOfProgram(UnheardSwitches(ReadSettings(m_log))))
        EXPECT_LE(measurer.UnheardDb(change), kUnheardDb) << change.chain->name << ", " << change.name;
}

} // namespace
} // namespace Testing
