// A parsed declarator: the checked, immutable tree from which any number of engine instances build their components.
#pragma once

#include "engine/framework/processor.h"
#include "engine/graph/declarator.h"

#include <string>

namespace OrvaneXPE2 {

/// Children are numbered by the bits of a 64-bit mask.
inline constexpr std::size_t kMaxChildren = 64;

struct ADescriptor {
    std::u16string name; ///< empty for none
};

template <class Child>
struct ADescContainerT : ADescriptor {
    std::vector<Child> children;
};

struct CFilterDataSetDesc : ADescriptor {
    static constexpr EDescriptorId kId = EDescriptorId::DataSet;

    std::uint32_t id = 0;
    std::uint32_t frequency = 0;
    const AFilterFormatter* formatter = nullptr;
    std::span<const std::byte> staticData;
};

struct CUnitFilterDesc : ADescContainerT<CFilterDataSetDesc> {
    static constexpr EDescriptorId kId = EDescriptorId::Filter;

    ChannelMask inputCaps = ANY_INPUT;
    ChannelMask outputCaps = COPY_INPUT;
};

/// Has one filter at most, whose caps then replace the unit's own.
struct CSectionUnitDesc : ADescContainerT<CUnitFilterDesc> {
    static constexpr EDescriptorId kId = EDescriptorId::Unit;

    CSBPStaticSettings staticSettings;
    ChannelMask inputCaps = ANY_INPUT;
    ChannelMask outputCaps = COPY_INPUT;
};

struct CStageSectionDesc : ADescContainerT<CSectionUnitDesc> {
    static constexpr EDescriptorId kId = EDescriptorId::Section;

    const ASignalBlockProcessor* processor = nullptr;
};

struct CXPEStageDesc : ADescContainerT<CStageSectionDesc> {
    static constexpr EDescriptorId kId = EDescriptorId::Stage;

    ChannelMask passThrough = 0;
};

struct COrvaneXPEDesc : ADescContainerT<CXPEStageDesc> {
    static constexpr EDescriptorId kId = EDescriptorId::Root;
};

/// Parses and checks the outermost descriptor, and ignores what follows it. That may be of any kind, but only an
/// engine root is of use and is given back: for the others `root` stays null.
Result ParseDeclarator(std::span<const DeclEntry> entries, std::shared_ptr<const COrvaneXPEDesc>& root);

} // namespace OrvaneXPE2
