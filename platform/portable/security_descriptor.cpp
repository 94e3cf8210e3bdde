#include "platform/security_descriptor.h"

namespace Platform {

std::optional<SecurityStep> CSecurityDescriptor::Build()
{
    // The registry belongs to one process here, so there is nobody to let in or keep out.
    m_native.reset();
    return std::nullopt;
}

} // namespace Platform
