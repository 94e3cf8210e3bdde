#include "platform/guid.h"

#include <objbase.h>

namespace Platform {

std::optional<GUID> CreateGuid()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid)))
        return std::nullopt;
    return guid;
}

} // namespace Platform
