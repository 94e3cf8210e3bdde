// What the component holds for as long as it is loaded: the engine's graphs, and the lock around its registries.
#pragma once

#include "platform/com/server.h"

#include <mutex>

namespace OrvaneAPO {

class CXPEModule {
public:
    static CXPEModule& Get();

    /// Both run under the loader's lock, so they start no thread and wait for none. A graph that cannot be
    /// registered fails its clients later, not the load.
    void Attach(Platform::ModuleHandle handle);
    void Detach();

    Platform::ModuleHandle Handle() const { return m_handle; }

    /// The process-wide lock, held around every client's `Init` and `Release`.
    std::mutex& ClientLock() { return m_clientLock; }

private:
    Platform::ModuleHandle m_handle = nullptr;
    std::mutex m_clientLock;
};

} // namespace OrvaneAPO
