// An audio endpoint as an effect sees it: a device with an id, a data flow and two property stores.
#pragma once

#include "host/engine/property_store.h"
#include "platform/com/audio_devices.h"

namespace OrvaneHost {

using Platform::ComPtrT;

struct EndpointDescription {
    EDataFlow flow = eRender;
    std::uint32_t formFactor = Headphones; ///< an `EndpointFormFactor`
    std::u16string hardwareId = u"ORVANE\\HOST";
};

class CEndpoint final : public Platform::ComObjectT<IMMDevice, IMMEndpoint> {
public:
    /// Each endpoint gets an id of its own.
    explicit CEndpoint(const EndpointDescription& description = {});

    const std::u16string& Id() const { return m_id; }
    CPropertyStore& Properties() const { return *m_properties; }
    CPropertyStore& EffectProperties() const { return *m_effectProperties; }

    HRESULT Activate(const GUID& interfaceId, DWORD context, PROPVARIANT* parameters, void** object) override;
    HRESULT OpenPropertyStore(DWORD access, IPropertyStore** properties) override;
    HRESULT GetId(WCHAR** id) override;
    HRESULT GetState(DWORD* state) override;
    HRESULT GetDataFlow(EDataFlow* flow) override;

private:
    EDataFlow m_flow;
    std::u16string m_id;
    ComPtrT<CPropertyStore> m_properties = Platform::MakeComObject<CPropertyStore>();
    ComPtrT<CPropertyStore> m_effectProperties = Platform::MakeComObject<CPropertyStore>();
};

/// The collection that an effect is initialised with, which holds just its endpoint.
class CDeviceCollection final : public Platform::ComObjectT<IMMDeviceCollection> {
public:
    explicit CDeviceCollection(IMMDevice& device) : m_device(&device) {}

    HRESULT GetCount(UINT* count) override;
    HRESULT Item(UINT index, IMMDevice** device) override;

private:
    ComPtrT<IMMDevice> m_device;
};

} // namespace OrvaneHost
