/*
 * Keeps one module object for the process; Attach stores the handle before it registers the
 * graphs, and Detach clears it after everything else is released.
 */
#include "apo/module.h"

#include "clients/graphs/graphs.h"
#include "foundation/signal/cpu_dispatch.h"

namespace OrvaneAPO {

CXPEModule& CXPEModule::Get()
{
    static CXPEModule module;
    return module;
}

void CXPEModule::Attach(Platform::ModuleHandle handle)
{
    m_handle = handle;
    SignalPrimitives::Intel::Initialize();
    OrvaneClients::RegisterGraphs();
}

void CXPEModule::Detach()
{
    OrvaneClients::UnregisterGraphs();
    OrvaneXPE2::ReleaseEverything();
    m_handle = nullptr;
}

} // namespace OrvaneAPO
