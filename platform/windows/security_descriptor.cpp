#include "platform/security_descriptor.h"

#include <windows.h>

#include <new>

namespace Platform {
namespace {

struct SidReleaser {
    void operator()(PSID sid) const { FreeSid(sid); }
};
using UniqueSid = std::unique_ptr<void, SidReleaser>;

UniqueSid AllocateNtSid(BYTE count, DWORD first, DWORD second = 0)
{
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    PSID sid = nullptr;
    return UniqueSid(AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid) ? sid
                                                                                                        : nullptr);
}

DWORD EntrySize(const UniqueSid& sid)
{
    return offsetof(ACCESS_ALLOWED_ACE, SidStart) + GetLengthSid(sid.get());
}

bool AllowAll(ACL* acl, const UniqueSid& sid)
{
    return AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, sid.get());
}

} // namespace

std::optional<SecurityStep> CSecurityDescriptor::Build()
{
    const UniqueSid interactive = AllocateNtSid(1, SECURITY_INTERACTIVE_RID);
    if (!interactive)
        return SecurityStep::InteractiveSid;
    const UniqueSid administrators = AllocateNtSid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    if (!administrators)
        return SecurityStep::AdministratorsSid;
    const UniqueSid localService = AllocateNtSid(1, SECURITY_LOCAL_SERVICE_RID);
    if (!localService)
        return SecurityStep::LocalServiceSid;

    // One block holds the descriptor and then its list, whose entries carry copies of the SIDs.
    const DWORD aclSize = sizeof(ACL) + EntrySize(interactive) + EntrySize(localService) + EntrySize(administrators);
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[sizeof(SECURITY_DESCRIPTOR) + aclSize]);
    if (!block)
        return SecurityStep::AclAllocation;

    auto* const acl = reinterpret_cast<ACL*>(block.get() + sizeof(SECURITY_DESCRIPTOR));
    if (!InitializeAcl(acl, aclSize, ACL_REVISION))
        return SecurityStep::AclInitialization;
    if (!AllowAll(acl, interactive))
        return SecurityStep::InteractiveEntry;
    if (!AllowAll(acl, localService))
        return SecurityStep::LocalServiceEntry;
    if (!AllowAll(acl, administrators))
        return SecurityStep::AdministratorsEntry;
    if (!InitializeSecurityDescriptor(block.get(), SECURITY_DESCRIPTOR_REVISION))
        return SecurityStep::DescriptorInitialization;
    if (!SetSecurityDescriptorDacl(block.get(), TRUE, acl, FALSE))
        return SecurityStep::DescriptorAcl;

    m_native = std::move(block);
    return std::nullopt;
}

} // namespace Platform
