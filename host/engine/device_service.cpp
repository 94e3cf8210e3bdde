#include "host/engine/device_service.h"

namespace OrvaneHost {

HRESULT CDeviceService::Start()
{
    RETURN_IF_COM_FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    m_usesCom = true;
    // COM looks among the classes that the process has registered before it looks in the registry.
    return CoRegisterClassObject(Platform::kDeviceEnumeratorClassId, &m_enumerator->OwnUnknown(), CLSCTX_INPROC_SERVER,
                                 REGCLS_MULTIPLEUSE, &m_enumeratorCookie);
}

CDeviceService::~CDeviceService()
{
    if (m_enumeratorCookie != 0)
        CoRevokeClassObject(m_enumeratorCookie);
    if (m_usesCom)
        CoUninitialize();
}

void CDeviceService::ChangeEffectProperty(const CEndpoint& endpoint, const PROPERTYKEY& key, PropertyValue value) const
{
    endpoint.EffectProperties().Set(key, std::move(value));
    m_enumerator->NotifyPropertyChanged(endpoint, key);
}

} // namespace OrvaneHost
