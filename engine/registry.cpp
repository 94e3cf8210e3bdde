/*
 * Keeps parsed descriptor graphs under numeric handles and owns the engine instances, both in one
 * static object. A graph is parsed before it is entered and then handed out as a shared reference,
 * whose count decides whether it may be unregistered. Callers get instances as plain pointers.
 */
#include "engine/registry.h"

#include "engine/engine.h"

#include <algorithm>
#include <map>

namespace OrvaneXPE2 {
namespace {

struct Registries {
    std::map<DescriptorHandle, std::shared_ptr<const COrvaneXPEDesc>> descriptors;
    DescriptorHandle nextHandle = 0;
    // When the vector grows, it moves the owners and not the engines, so pointers already given
    // out stay valid.
    std::vector<std::unique_ptr<COrvaneXPE>> engines;
};

Registries& GetRegistries()
{
    static Registries registries;
    return registries;
}

Result ReportUnknownDescriptor(std::string_view context)
{
    return ReportError(context, Result::NotFound, u"Unknown descriptor");
}

} // namespace

Result DescriptorReg(std::span<const DeclEntry> declarator, DescriptorHandle& handle)
{
    std::shared_ptr<const COrvaneXPEDesc> root;
    RETURN_IF_FAILED(ParseDeclarator(declarator, root));

    Registries& registries = GetRegistries();
    return CatchOutOfMemory("Containers::Insert", [&] {
        // The number is used up only after the insertion has succeeded, so running out of memory
        // changes neither handle nor the counter.
        registries.descriptors.emplace(registries.nextHandle, std::move(root));
        handle = registries.nextHandle++;
    });
}

Result DescriptorUnreg(DescriptorHandle handle)
{
    constexpr std::string_view kContext = "OrvaneXPE2::DescriptorUnreg";
    auto& descriptors = GetRegistries().descriptors;
    const auto found = descriptors.find(handle);
    if (found == descriptors.end())
        return ReportUnknownDescriptor(kContext);
    // The map's own reference counts as 1, so 2 or more means another holder. A null root counts
    // as 0 and can go at once.
    if (found->second.use_count() > 1)
        return ReportError(kContext, Result::InvalidOperation,
                           u"The descriptor is still in use by instanciated COrvaneXPE objects");
    descriptors.erase(found);
    return Result::Ok;
}

Result GetDescriptor(DescriptorHandle handle, std::shared_ptr<const COrvaneXPEDesc>& root)
{
    const auto& descriptors = GetRegistries().descriptors;
    const auto found = descriptors.find(handle);
    if (found == descriptors.end())
        return ReportUnknownDescriptor("OrvaneXPE2::GetDescriptor");
    root = found->second;
    return Result::Ok;
}

Result CreateXPEObject(COrvaneXPE*& engine)
{
    std::unique_ptr<COrvaneXPE> created;
    RETURN_IF_FAILED(COrvaneXPE::Create(created));
    return CatchOutOfMemory("Containers::PushBack",
                            [&] { engine = GetRegistries().engines.emplace_back(std::move(created)).get(); });
}

Result XPERelease(COrvaneXPE* engine)
{
    // Only addresses are compared, so a pointer that was already released gives NotFound, unless a
    // newer instance has the same address.
    if (std::erase_if(GetRegistries().engines, [engine](const auto& owned) { return owned.get() == engine; }) == 0)
        return ReportError("OrvaneXPE2::XPERelease", Result::NotFound, u"Unknown XPE object");
    return Result::Ok;
}

void ReleaseEverything()
{
    // Clearing the map skips the use check of DescriptorUnreg, so the instances have to go first.
    GetRegistries().engines.clear();
    GetRegistries().descriptors.clear();
}

} // namespace OrvaneXPE2
