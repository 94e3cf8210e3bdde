#include "host/engine/property_store.h"

#include <algorithm>

namespace OrvaneHost {

void CPropertyStore::Set(const PROPERTYKEY& key, PropertyValue value)
{
    const std::lock_guard lock(m_lock);
    if (Property* property = Find(key))
        property->value = std::move(value);
    else
        m_properties.push_back({key, std::move(value)});
}

HRESULT CPropertyStore::GetCount(DWORD* count)
{
    const std::lock_guard lock(m_lock);
    *count = static_cast<DWORD>(m_properties.size());
    return S_OK;
}

HRESULT CPropertyStore::GetAt(DWORD index, PROPERTYKEY* key)
{
    const std::lock_guard lock(m_lock);
    if (index >= m_properties.size())
        return E_INVALIDARG;
    *key = m_properties[index].key;
    return S_OK;
}

HRESULT CPropertyStore::GetValue(const PROPERTYKEY& key, PROPVARIANT* value)
{
    const std::lock_guard lock(m_lock);
    *value = {};
    const Property* property = Find(key);
    if (!property)
        return S_OK;

    if (const auto* number = std::get_if<std::uint32_t>(&property->value)) {
        value->vt = VT_UI4;
        value->ulVal = *number;
    } else if (const auto* text = std::get_if<std::u16string>(&property->value)) {
        value->pwszVal = Platform::AllocateTaskText(*text);
        if (!value->pwszVal)
            return E_OUTOFMEMORY;
        value->vt = VT_LPWSTR;
    }
    return S_OK;
}

CPropertyStore::Property* CPropertyStore::Find(const PROPERTYKEY& key)
{
    const auto found = std::ranges::find_if(m_properties, [&](const Property& entry) { return entry.key == key; });
    return found == m_properties.end() ? nullptr : &*found;
}

} // namespace OrvaneHost
