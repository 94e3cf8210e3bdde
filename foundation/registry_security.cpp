#include "foundation/registry_security.h"

#include "foundation/log.h"

namespace Win32Helper::RegistryHelper {
namespace {

const char16_t* DescribeFailure(Platform::SecurityStep step)
{
    using enum Platform::SecurityStep;
    switch (step) {
    case InteractiveSid:
        return u"Failed to allocate the Interfactive users SID";
    case AdministratorsSid:
        return u"Failed to allocate the Administrator SID";
    case LocalServiceSid:
        return u"Failed to allocate the Local service user SID";
    case AclAllocation:
        return u"Failed to allocate the ACL object";
    case AclInitialization:
        return u"Failed to initialize the ACL object";
    case InteractiveEntry:
        return u"Failed to add the READ and WRITE access permission to the interactive user";
    case LocalServiceEntry:
        return u"Failed to add the ALL_ACCESS permission to the local service user";
    case AdministratorsEntry:
        return u"Failed to add the ALL_ACCESS permission to the administrator user";
    case DescriptorInitialization:
        return u"Failed to initialize the security descriptor";
    case DescriptorAcl:
        break;
    }
    return u"Failed to set the security descriptor Dacl";
}

} // namespace

CRegistrySecurityDescriptor& CRegistrySecurityDescriptor::Shared()
{
    static CRegistrySecurityDescriptor shared;
    return shared;
}

Result CRegistrySecurityDescriptor::GetSecurityDescriptor(const Platform::CSecurityDescriptor*& descriptor)
{
    if (!m_isBuilt)
        RETURN_IF_FAILED(BuildOnce());
    descriptor = &m_descriptor;
    return Result::Ok;
}

Result CRegistrySecurityDescriptor::BuildOnce()
{
    const std::lock_guard lock(m_buildLock);
    if (m_isBuilt)
        return Result::Ok;

    if (const auto failedStep = m_descriptor.Build()) {
        Log(LogLevel::Trace, DescribeFailure(*failedStep));
        return ReportError("Win32Helper::RegistryHelper::CRegistrySecurityDescriptor::GetSecurityDescriptor",
                           Result::InvalidOperation);
    }
    m_isBuilt = true;
    return Result::Ok;
}

} // namespace Win32Helper::RegistryHelper
