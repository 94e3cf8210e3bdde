#include "host/engine/endpoint.h"

#include "foundation/format.h"

namespace OrvaneHost {
namespace {

std::u16string NewEndpointId(EDataFlow flow)
{
    static std::atomic<std::uint32_t> count = 0;
    std::array<char16_t, 64> id;
    Common::FormatWide(id, u"{0.0.%d.00000000}.{00000000-0000-0000-0000-%012x}", flow, ++count);
    return id.data();
}

} // namespace

CEndpoint::CEndpoint(const EndpointDescription& description)
    : m_flow(description.flow), m_id(NewEndpointId(description.flow))
{
    m_properties->Set(Platform::kFormFactorKey, description.formFactor);
    m_properties->Set(Platform::kHardwareIdKey, description.hardwareId);
}

HRESULT CEndpoint::Activate(const GUID& /*interfaceId*/, DWORD /*context*/, PROPVARIANT* /*parameters*/, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CEndpoint::OpenPropertyStore(DWORD /*access*/, IPropertyStore** properties)
{
    return Platform::HandOut(m_properties.Get(), properties);
}

HRESULT CEndpoint::GetId(WCHAR** id)
{
    *id = Platform::AllocateTaskText(m_id);
    return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT CEndpoint::GetState(DWORD* state)
{
    *state = DEVICE_STATE_ACTIVE;
    return S_OK;
}

HRESULT CEndpoint::GetDataFlow(EDataFlow* flow)
{
    *flow = m_flow;
    return S_OK;
}

HRESULT CDeviceCollection::GetCount(UINT* count)
{
    *count = 1;
    return S_OK;
}

HRESULT CDeviceCollection::Item(UINT index, IMMDevice** device)
{
    return index == 0 ? Platform::HandOut(m_device.Get(), device) : E_INVALIDARG;
}

} // namespace OrvaneHost
