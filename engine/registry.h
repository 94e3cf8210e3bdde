// The process-wide registries of graphs and of engine instances. They take no lock: graphs come and go with the
// module, and its owner serialises the creation and release of instances. Processing never touches them.
#pragma once

#include "engine/graph/declarator.h"

namespace OrvaneXPE2 {

class COrvaneXPE;
struct COrvaneXPEDesc;

/// Handed out from 0 upward, and never twice.
using DescriptorHandle = std::uint64_t;
inline constexpr DescriptorHandle kNoDescriptor = ~DescriptorHandle{0};

Result DescriptorReg(std::span<const DeclEntry> declarator, DescriptorHandle& handle);

/// Refused while an instance is bound to the descriptor.
Result DescriptorUnreg(DescriptorHandle handle);

/// Gives a reference that marks the descriptor as in use; null for a descriptor that is not an engine root.
Result GetDescriptor(DescriptorHandle handle, std::shared_ptr<const COrvaneXPEDesc>& root);

/// The registry owns the instance until `XPERelease`.
Result CreateXPEObject(COrvaneXPE*& engine);
Result XPERelease(COrvaneXPE* engine);

/// For module unload: releases every instance, then unregisters every descriptor.
void ReleaseEverything();

} // namespace OrvaneXPE2
