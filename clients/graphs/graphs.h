// The four signal graphs, which are registered with the engine for as long as the module is loaded.
#pragma once

#include "engine/registry.h"

namespace OrvaneClients {

/// In the order of their registration.
enum class EGraph { Capture, Render, RenderCommunication, RenderGlobal };

/// The speakers whose bits the render graph takes for channels of its own: the extracted centre and the
/// reverberation's send and returns. A stream that brings them would be mixed into those.
inline constexpr OrvaneXPE2::ChannelMask kRenderOwnChannels = 0x3800;

// What the sound radar of the render graph has room for.
inline constexpr std::size_t kSonicMapperBlocs = 4;
inline constexpr std::size_t kSonicMapperMaxBars = 72;
inline constexpr std::size_t kSonicMapperGainBiQuads = 4;

/// For process attach. A graph that cannot be registered is reported, and fails the `Init` of its clients.
void RegisterGraphs();

/// For process detach. A graph that an engine instance still uses stays, until `OrvaneXPE2::ReleaseEverything`.
void UnregisterGraphs();

/// `kNoDescriptor` for a graph that is not registered.
OrvaneXPE2::DescriptorHandle GetGraphHandle(EGraph graph);

// The declarators.
std::vector<OrvaneXPE2::DeclEntry> g_Capture_desc();
std::vector<OrvaneXPE2::DeclEntry> g_Render_desc();
std::vector<OrvaneXPE2::DeclEntry> g_RenderCom_desc();
std::vector<OrvaneXPE2::DeclEntry> g_RenderGlobal_desc();

} // namespace OrvaneClients
