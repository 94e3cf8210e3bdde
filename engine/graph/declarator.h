// A declarator describes a signal graph as a flat array of 8-byte entries. Each descriptor is its id, its name, its
// fields, its children and its closing directive; they nest as root > stage > section > unit > filter > data set.
#pragma once

#include "engine/filters/filter_formatter.h"
#include "engine/framework/processor_kinds.h"

#include <vector>

namespace OrvaneXPE2 {

/// A directive, a number, a mask or a pointer, by its place.
using DeclEntry = std::uint64_t;

enum class EDescriptorId : std::uint32_t { Root = 1, Stage = 2, Section = 4, Unit = 8, Filter = 16, DataSet = 32 };

/// Set in a descriptor's id, it closes that descriptor.
inline constexpr std::uint32_t DESC_END = 0x1000;

/// As channel caps: a unit takes any input channel; it outputs on the channels of its input.
inline constexpr ChannelMask ANY_INPUT = 0;
inline constexpr ChannelMask COPY_INPUT = 0;

/// Writes a declarator in the order of the signal flow. Each call closes whatever cannot contain what it opens.
/// Names and static settings must last until the declarator is registered, static data for as long as it stays so.
class CDeclaratorBuilder {
public:
    explicit CDeclaratorBuilder(const char16_t* name);

    /// The channels of `passThrough` go round the stage unchanged, and its sections may not output on them.
    CDeclaratorBuilder& Stage(const char16_t* name, ChannelMask passThrough = 0);
    CDeclaratorBuilder& Section(const char16_t* name, EProcessorKind kind);
    CDeclaratorBuilder& Unit(const char16_t* name, ChannelMask inputs = ANY_INPUT, ChannelMask outputs = COPY_INPUT,
                             const void* staticSettings = nullptr);
    CDeclaratorBuilder& Filter(const char16_t* name, ChannelMask inputs, ChannelMask outputs);
    CDeclaratorBuilder& DataSet(const char16_t* name, std::uint32_t id, std::uint32_t rate, const FirDataHeader* taps);
    CDeclaratorBuilder& DataSet(const char16_t* name, std::uint32_t id, std::uint32_t rate, const AIR3DBase* base);

    /// Closes everything and gives the entries.
    std::vector<DeclEntry> Finish();

private:
    CDeclaratorBuilder& Open(EDescriptorId id, const char16_t* name, std::initializer_list<DeclEntry> fields);
    void CloseDownTo(EDescriptorId id);

    std::vector<DeclEntry> m_entries;
    std::vector<EDescriptorId> m_open;
};

} // namespace OrvaneXPE2
