// The base of every node of an engine's tree. Nodes are found by slash-separated paths, and changed through numbered
// properties that travel up and down the tree.
#pragma once

#include "engine/components/dump_writer.h"
#include "engine/components/staging.h"
#include "engine/graph/descriptors.h"

#include <variant>

namespace OrvaneXPE2 {

class COrvaneXPE;

enum class EComponentKind : std::uint32_t { Engine, Stage, Section, Unit, Filter, DataSet };

struct EngineLayout {
    ChannelMask inputs = 1;
    ChannelMask outputs = 1;
    std::uint64_t enabledStages = 0;
    SBPAudioSpecs specs;
};

/// Each with the type of its value.
enum class EProperty : std::uint32_t {
    Layout,          ///< `EngineLayout`
    InputMask,       ///< 64 bits
    OutputMask,      ///< 64 bits
    Frequency,       ///< 32 bits
    BlockSize,       ///< 32 bits
    EnabledStages,   ///< 64 bits
    EnabledSections, ///< 64 bits
    EnabledUnits,    ///< 64 bits
    DataSetId,       ///< 32 bits
    UnitGain,        ///< float
    SectionGain,     ///< float
    DataSetData,     ///< `FilterSource`
};

using PropertyValue = std::variant<EngineLayout, std::uint64_t, std::uint32_t, float, FilterSource>;

class AXPEComponent {
public:
    virtual ~AXPEComponent() = default;
    AXPEComponent(const AXPEComponent&) = delete;
    AXPEComponent& operator=(const AXPEComponent&) = delete;

    COrvaneXPE& Engine() const { return m_engine; }

    /// The declared name, or a placeholder when there is none.
    std::u16string_view GetName() const;

    std::size_t IndexInParent() const { return m_index; }

    /// Null past the last.
    AXPEComponent* GetChild(std::size_t index) const;

    /// The component of that kind at `path`, which is relative to this one; null when there is none.
    AXPEComponent* FindByPath(std::u16string_view path, EComponentKind kind);

    template <class Component>
    Component* FindByPath(std::u16string_view path)
    {
        return static_cast<Component*>(FindByPath(path, Component::kKind));
    }

    bool IsEnabled() const;
    Result SetEnabled(bool enabled);
    virtual std::uint64_t GetEnabledChildren() const { return ExistingChildren(); }
    virtual Result SetEnabledChildren(std::uint64_t mask);

    /// The children that routing put to use; only those run.
    virtual std::uint64_t GetActiveChildren() const { return GetEnabledChildren(); }

    /// Sets a property, and back to `previous` if that fails.
    Result ChangeProperty(EProperty property, const PropertyValue& value, const PropertyValue& previous);

    /// Has the active units start over from their settings.
    virtual void Reset();

    /// Forgets all audio.
    virtual void Flush();

    void Dump(CDumpWriter& writer) const;

protected:
    AXPEComponent(EComponentKind kind, AXPEComponent& parent, const ADescriptor& descriptor);
    explicit AXPEComponent(COrvaneXPE& engine);

    virtual Result HandleProperty(EProperty property, const PropertyValue& value);
    virtual void DumpProperties(CDumpWriter& /*writer*/) const {}

    /// Ends a reconfiguration, here and below.
    virtual void Settle(EOutcome outcome);

    /// Keeps the values that were set, here and below, as those of a change that waits; or, with `resumes`, takes them
    /// back, so that a later change that is refused undoes only itself. Only taking them back may fail, for want of
    /// memory.
    virtual Result HoldValues(bool resumes);

    /// Makes one child of type `Child` for each of the descriptor's, or none at all.
    template <class Child, class Parent, class Descriptor>
    static Result CreateChildren(std::string_view context, Parent& parent, const Descriptor& descriptor)
    {
        return CatchOutOfMemory(context, [&] {
            Children children;
            for (const auto& childDescriptor : descriptor.children) {
                auto child = std::make_unique<Child>(parent, childDescriptor);
                child->m_index = children.size();
                RETURN_IF_FAILED(child->Init());
                children.push_back(std::move(child));
            }
            parent.m_children = std::move(children);
            return Result::Ok;
        });
    }

    /// Sets the mask of enabled children, which `property` holds, when it differs.
    Result ChangeEnabledChildren(EProperty property, std::uint64_t mask);

    std::uint64_t ExistingChildren() const { return Bit(m_children.size()) - 1; }

    using Children = std::vector<std::unique_ptr<AXPEComponent>>;
    Children m_children;
    std::u16string_view m_name;

private:
    enum class EDirection { Here, FromParent, FromChild };

    Result SetProperty(EProperty property, const PropertyValue& value, EDirection direction);

    EComponentKind m_kind;
    COrvaneXPE& m_engine;
    AXPEComponent* m_parent = nullptr;
    std::size_t m_index = 0;
};

} // namespace OrvaneXPE2
