// Every control setting of every chain, switched in a running stream, is heard as the change: it neither clicks nor
// thumps beyond what the stream makes of itself when it is left alone with either value. CTest spreads the cases over
// programs that run at once.
#include "tests/clients/switch_measures.h"

namespace Testing {
namespace {

using Catalogue = CClientFixture;

TEST_F(Catalogue, NoSettingOfAnyChainClicksOrThumpsWhenItIsSwitched)
{
    CSwitchMeasurer measurer;
    for (const SwitchCase& change : ShareOfProgram(CatalogueSwitches(ReadSettings(m_log)).cases)) {
        for (const Probe probe : {Probe::Click, Probe::Thump}) {
            const Verdict verdict = measurer.Judge(change, probe);
            EXPECT_TRUE(verdict.passes) << change.chain->name << " at " << change.rate << " Hz, " << change.name << ": "
                                        << (probe == Probe::Click ? "a click of " : "a thump of ") << verdict.switchedDb
                                        << " dB, unswitched " << verdict.unswitchedDb;
        }
    }
}

} // namespace
} // namespace Testing
