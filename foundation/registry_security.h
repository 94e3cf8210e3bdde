// The one security descriptor of the component's settings keys, which lets the companion application write them.
#pragma once

#include "foundation/result.h"
#include "platform/security_descriptor.h"

#include <atomic>
#include <mutex>

namespace Win32Helper::RegistryHelper {

class CRegistrySecurityDescriptor {
public:
    static CRegistrySecurityDescriptor& Shared();

    /// Builds the descriptor at the first call, from any thread. After a failure (`InvalidOperation`) the next call
    /// tries again.
    Result GetSecurityDescriptor(const Platform::CSecurityDescriptor*& descriptor);

private:
    Result BuildOnce();

    std::mutex m_buildLock;
    std::atomic<bool> m_isBuilt = false;
    Platform::CSecurityDescriptor m_descriptor;
};

} // namespace Win32Helper::RegistryHelper
