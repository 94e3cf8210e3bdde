// Every setting of every chain switched in a running stream, every pair of rooms, and the switches that should not be
// heard, measured as the tests judge them. It prints a line for each case, of a share of them so that scripts/bench
// can spread the cases over the cores, and leaves the counting to it.
#include "tests/clients/switch_measures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Testing;

/// The settings tree and the graphs, as the tests have them.
class CBench : public CClientFixture {
public:
    void TestBody() override {}
    CLogCapture& Log() { return m_log; }
};

void PrintSwitch(const char* table, const SwitchCase& change, const Verdict& click, const Verdict& thump)
{
    std::printf("%s\t%s\t%u\t%s\t%.1f\t%.1f\t%d\t%.1f\t%.1f\t%d\n", table, change.chain->name, change.rate,
                change.name.c_str(), click.switchedDb, click.unswitchedDb, click.passes ? 1 : 0, thump.switchedDb,
                thump.unswitchedDb, thump.passes ? 1 : 0);
}

int Usage()
{
    std::fputs("Arguments: catalogue|rooms|unheard|unswitched SHARE SHARES [NAME], as in scripts/bench; NAME keeps the "
               "cases whose name holds it\n",
               stderr);
    return 2;
}

} // namespace

int main(int count, char** arguments)
{
    if (count != 4 && count != 5)
        return Usage();
    const std::string table = arguments[1];
    const std::size_t shareIndex = std::strtoul(arguments[2], nullptr, 10);
    const std::size_t shares = std::strtoul(arguments[3], nullptr, 10);
    const std::string only = count == 5 ? arguments[4] : "";
    const auto share = [&](std::vector<SwitchCase> cases) {
        std::erase_if(cases, [&](const SwitchCase& change) { return change.name.find(only) == std::string::npos; });
        return ShareOf(std::move(cases), shareIndex, shares);
    };
    if (shares == 0 || shareIndex >= shares)
        return Usage();

    // A line at a time, so that the lines of processes that share a pipe never mix.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    CBench bench;
    CSwitchMeasurer measurer;
    if (table == "catalogue" || table == "unswitched") {
        const CatalogueCases catalogue = CatalogueSwitches(ReadSettings(bench.Log()));
        if (table == "unswitched") {
            for (const auto& [id, reason] : catalogue.unswitched)
                std::printf("unswitched\t%s\t%s\n", Common::WideToUtf8(Describe(id).name).c_str(),
                            reason ? reason : "no reason given");
            return 0;
        }
        for (const SwitchCase& change : share(catalogue.cases))
            PrintSwitch("catalogue", change, measurer.Judge(change, Probe::Click),
                        measurer.Judge(change, Probe::Thump));
    } else if (table == "rooms") {
        for (const SwitchCase& change : share(RoomPairs())) {
            PrintSwitch("rooms", change, measurer.Judge(change, Probe::Click, true),
                        measurer.Judge(change, Probe::Thump, true));
        }
    } else if (table == "unheard") {
        for (const SwitchCase& change : share(UnheardSwitches(ReadSettings(bench.Log()))))
            std::printf("unheard\t%s\t%u\t%s\t%.1f\n", change.chain->name, change.rate, change.name.c_str(),
                        measurer.UnheardDb(change));
    } else {
        return Usage();
    }
    return 0;
}
