// Runs registry scripts, which describe keys and values once for both registering and unregistering:
//
//     HKCR { NoRemove CLSID { ForceRemove {%CLSID%} = s 'default value' { val Name = s 'text' } } }
//
// Unregistering removes the values, and the keys that are left without sub-keys unless they are marked `NoRemove`.
// A key marked `ForceRemove` is deleted with all that is under it, also before it is registered.
#pragma once

#include "platform/com/com.h"

#include <map>
#include <string>

namespace OrvaneAPO {

class CRegistrar {
public:
    /// From now on `%name%` stands for `text`, which is taken as it is, quotes and per cent signs included.
    void AddReplacement(std::u16string_view name, std::u16string_view text);

    /// A script that is not well formed gives `DISP_E_EXCEPTION` and changes nothing.
    HRESULT Register(std::string_view script) const;
    HRESULT Unregister(std::string_view script) const;

    using Replacements = std::map<std::u16string, std::u16string, std::less<>>;

private:
    Replacements m_replacements;
};

/// The outcome of deleting something from the registry, where what is gone already is no failure.
HRESULT DeletionResult(std::uint32_t error);

} // namespace OrvaneAPO
