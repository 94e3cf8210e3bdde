// A registry of its own for a process that must leave the machine's settings alone: the tests and the host.
#pragma once

#include <memory>

namespace Platform {

/// While it lives both roots lead to new, empty keys, for every thread and module of this process and for no other
/// process. Its keys are deleted when it ends. Sandboxes nest, and begin and end while no other thread uses a root.
class CRegistrySandbox {
public:
    /// Ends the process with a message if it cannot be set up: going on would write to the real registry.
    CRegistrySandbox();
    ~CRegistrySandbox();
    CRegistrySandbox(const CRegistrySandbox&) = delete;
    CRegistrySandbox& operator=(const CRegistrySandbox&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Platform
