// The system's device service, as far as effects need it: COM, with the host's enumerator in place of the system's.
#pragma once

#include "host/engine/device_enumerator.h"

namespace OrvaneHost {

/// One at a time, begun and ended on one thread. Meanwhile any thread may use COM.
class CDeviceService {
public:
    CDeviceService() = default;
    ~CDeviceService();
    CDeviceService(const CDeviceService&) = delete;
    CDeviceService& operator=(const CDeviceService&) = delete;

    HRESULT Start();

    /// Changes a property in the endpoint's system-effects store and tells the effects, on this thread.
    void ChangeEffectProperty(const CEndpoint& endpoint, const PROPERTYKEY& key, PropertyValue value) const;

    CDeviceEnumerator& Enumerator() const { return *m_enumerator; }

private:
    ComPtrT<CDeviceEnumerator> m_enumerator = Platform::MakeComObject<CDeviceEnumerator>();
    bool m_usesCom = false;
    DWORD m_enumeratorCookie = 0;
};

} // namespace OrvaneHost
