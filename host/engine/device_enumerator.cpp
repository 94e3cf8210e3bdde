/*
 * Keeps the list of the effects' callbacks and calls them when a property changes, all under one
 * mutex.
 */
#include "host/engine/device_enumerator.h"

namespace OrvaneHost {

void CDeviceEnumerator::NotifyPropertyChanged(const CEndpoint& endpoint, const PROPERTYKEY& key)
{
    // The lock is held through the callbacks, so unregistering waits until none is running. A
    // client must not register or unregister from inside its callback, which would lock the mutex
    // twice on one thread.
    const std::lock_guard lock(m_lock);
    for (IMMNotificationClient* client : m_clients)
        client->OnPropertyValueChanged(Platform::ToSystemText(endpoint.Id().c_str()), key);
}

std::size_t CDeviceEnumerator::ClientCount()
{
    const std::lock_guard lock(m_lock);
    return m_clients.size();
}

HRESULT CDeviceEnumerator::RegisterEndpointNotificationCallback(IMMNotificationClient* client)
{
    return Platform::CatchAtComBoundary([&] {
        const std::lock_guard lock(m_lock);
        m_clients.push_back(client);
        return S_OK;
    });
}

HRESULT CDeviceEnumerator::UnregisterEndpointNotificationCallback(IMMNotificationClient* client)
{
    const std::lock_guard lock(m_lock);
    // Drops every entry for the client, however often it was registered.
    return std::erase(m_clients, client) == 0 ? E_INVALIDARG : S_OK;
}

HRESULT CDeviceEnumerator::CreateInstance(IUnknown* outer, const GUID& interfaceId, void** object)
{
    return outer ? CLASS_E_NOAGGREGATION : QueryInterface(interfaceId, object);
}

} // namespace OrvaneHost
