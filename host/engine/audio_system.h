// A machine on which the component has just been installed: a registry of its own, the device service, and the
// component, loaded and registered. The real machine's registry stays as it was.
#pragma once

#include "host/engine/component.h"
#include "host/engine/device_service.h"
#include "platform/registry_sandbox.h"

namespace OrvaneHost {

/// One at a time; it must outlive its effects.
class CAudioSystem {
public:
    HRESULT Start()
    {
        RETURN_IF_COM_FAILED(m_devices.Start());
        RETURN_IF_COM_FAILED(m_component.Load());
        return m_component.RegisterServer();
    }

    const CComponent& Component() const { return m_component; }
    const CDeviceService& Devices() const { return m_devices; }

private:
    Platform::CRegistrySandbox m_registry;
    CDeviceService m_devices;
    CComponent m_component;
};

} // namespace OrvaneHost
