// An endpoint's property store, with numbers and texts. Any thread may use it.
#pragma once

#include "platform/com/com_object.h"

#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace OrvaneHost {

/// Empty (as a property reads that was never set), a number, or text.
using PropertyValue = std::variant<std::monostate, std::uint32_t, std::u16string>;

class CPropertyStore : public Platform::ComObjectT<IPropertyStore> {
public:
    void Set(const PROPERTYKEY& key, PropertyValue value);

    HRESULT GetCount(DWORD* count) override;
    HRESULT GetAt(DWORD index, PROPERTYKEY* key) override;
    HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) override;

    /// Effects only read.
    HRESULT SetValue(const PROPERTYKEY& /*key*/, const PROPVARIANT& /*value*/) override { return E_NOTIMPL; }
    HRESULT Commit() override { return E_NOTIMPL; }

private:
    struct Property {
        PROPERTYKEY key;
        PropertyValue value;
    };

    Property* Find(const PROPERTYKEY& key);

    std::mutex m_lock;
    std::vector<Property> m_properties;
};

} // namespace OrvaneHost
