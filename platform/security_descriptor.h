// The access list of registry keys that the audio service shares with the user's applications.
#pragma once

#include <memory>
#include <optional>

namespace Platform {

/// The steps of building the descriptor, in order.
enum class SecurityStep {
    InteractiveSid,
    AdministratorsSid,
    LocalServiceSid,
    AclAllocation,
    AclInitialization,
    InteractiveEntry,
    LocalServiceEntry,
    AdministratorsEntry,
    DescriptorInitialization,
    DescriptorAcl,
};

/// Grants full access to a key to interactive users, the local service account and administrators.
class CSecurityDescriptor {
public:
    /// Gives the step that failed, if one did; nothing is kept of a failed attempt.
    [[nodiscard]] std::optional<SecurityStep> Build();

    /// Windows' `PSECURITY_DESCRIPTOR`. Null until built, and on a system whose registry has no access control.
    void* Native() const { return m_native.get(); }

private:
    std::unique_ptr<std::byte[]> m_native;
};

} // namespace Platform
