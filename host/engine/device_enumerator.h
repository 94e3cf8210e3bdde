// The device enumerator, as far as effects use it: it tells them of changes to an endpoint's properties.
#pragma once

#include "host/engine/endpoint.h"

namespace OrvaneHost {

/// It is its own class object, so that every instance which an effect asks for is this one.
class CDeviceEnumerator final : public Platform::ComObjectT<IMMDeviceEnumerator, IClassFactory> {
public:
    /// Calls every registered client, on this thread.
    void NotifyPropertyChanged(const CEndpoint& endpoint, const PROPERTYKEY& key);
    std::size_t ClientCount();

    /// Like the system's, it holds no reference to a client, and calls none after it has been unregistered.
    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) override;
    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override;

    /// It lists no devices: an effect is given its endpoint.
    HRESULT EnumAudioEndpoints(EDataFlow /*flow*/, DWORD /*states*/, IMMDeviceCollection** /*devices*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDefaultAudioEndpoint(EDataFlow /*flow*/, ERole /*role*/, IMMDevice** /*device*/) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDevice(const WCHAR* /*id*/, IMMDevice** /*device*/) override { return E_NOTIMPL; }

    HRESULT CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object) override;
    HRESULT LockServer(BOOL /*lock*/) override { return S_OK; }

private:
    std::mutex m_lock;
    std::vector<IMMNotificationClient*> m_clients;
};

} // namespace OrvaneHost
