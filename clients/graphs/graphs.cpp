/*
 * Holds the table that ties each graph's declarator to its engine handle, and registers, releases
 * and looks up through it. The enum value is the index, so the two orders must agree.
 */
#include "clients/graphs/graphs.h"

#include <utility>

namespace OrvaneClients {
namespace {

using OrvaneXPE2::DescriptorHandle;
using OrvaneXPE2::kNoDescriptor;

struct Registration {
    std::vector<OrvaneXPE2::DeclEntry> (*declarator)();
    DescriptorHandle handle = kNoDescriptor;
};

/// In the order of `EGraph`.
Registration g_registrations[] = {{g_Capture_desc}, {g_Render_desc}, {g_RenderCom_desc}, {g_RenderGlobal_desc}};

} // namespace

void RegisterGraphs()
{
    for (Registration& graph : g_registrations) {
        // A repeated call tries only the graphs without a handle, and one failure does not stop
        // the others.
        if (graph.handle == kNoDescriptor)
            Ignore(CatchOutOfMemory("OrvaneClients::RegisterGraphs",
                                    [&] { return OrvaneXPE2::DescriptorReg(graph.declarator(), graph.handle); }));
    }
}

void UnregisterGraphs()
{
    for (Registration& graph : g_registrations) {
        // The handle is cleared before the result is known, so it is never released twice.
        if (graph.handle != kNoDescriptor)
            Ignore(OrvaneXPE2::DescriptorUnreg(std::exchange(graph.handle, kNoDescriptor)));
    }
}

DescriptorHandle GetGraphHandle(EGraph graph)
{
    return g_registrations[static_cast<std::size_t>(graph)].handle;
}

} // namespace OrvaneClients
