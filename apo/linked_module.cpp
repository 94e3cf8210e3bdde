#include "apo/linked_module.h"

#include "apo/module.h"
#include "apo/resources/resource_ids.h"

namespace OrvaneAPO {
namespace {

// The build quotes the very files that go into the DLL's resources.
constexpr Platform::LinkedModule::RegistryScript kRegistryScripts[] = {
    {
        IDR_APP_ID,
#include <app_id.rgs.inc>
    },
    {
        IDR_LFX_CLASS,
#include <lfx_class.rgs.inc>
    },
    {
        IDR_GFX_CLASS,
#include <gfx_class.rgs.inc>
    },
};

constexpr Platform::LinkedModule kLinkedModule{u"ORVANEV2lfx.dll", kRegistryScripts};

} // namespace

void AttachLinkedModule()
{
    CXPEModule::Get().Attach(&kLinkedModule);
}

void DetachLinkedModule()
{
    CXPEModule::Get().Detach();
}

} // namespace OrvaneAPO
