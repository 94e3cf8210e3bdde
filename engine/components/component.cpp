#include "engine/components/component.h"

#include "engine/engine.h"

#include <algorithm>

namespace OrvaneXPE2 {
namespace {

using enum EProperty;

constexpr std::uint64_t MaskOf(std::initializer_list<EProperty> properties)
{
    std::uint64_t mask = 0;
    for (const EProperty property : properties)
        mask |= Bit(static_cast<std::size_t>(property));
    return mask;
}

struct KindTraits {
    std::u16string_view title;
    std::u16string_view defaultName;
    std::uint64_t handled;
    std::uint64_t passedDown;
    std::uint64_t passedUp;
};

// clang-format off
constexpr KindTraits kKindTraits[] = {
    {u"OrvaneXPE", u"_unnamed_xpe_",
     MaskOf({Layout, InputMask, OutputMask, Frequency, BlockSize, EnabledStages, EnabledSections, EnabledUnits,
             DataSetId, DataSetData}),               MaskOf({Frequency}),   0},
    {u"Stage", u"_unnamed_stage_",
     MaskOf({EnabledSections}),                      0,                     MaskOf({EnabledSections})},
    {u"Section", u"_unnamed_section_",
     MaskOf({EnabledUnits, DataSetId, SectionGain}), MaskOf({SectionGain}), MaskOf({EnabledUnits, DataSetId})},
    {u"Unit", u"_unnamed_unit_",
     MaskOf({UnitGain, SectionGain}),                0,                     0},
    {u"Filter", u"_unnamed_filter_",
     0,                                              0,                     0},
    {u"DataSet", u"_unnamed_data_set_",
     MaskOf({DataSetData}),                          0,                     MaskOf({DataSetData})},
};
// clang-format on

const KindTraits& TraitsOf(EComponentKind kind)
{
    return kKindTraits[static_cast<std::size_t>(kind)];
}

Result ReportCannotBeSwitched(std::string_view context)
{
    return ReportError(context, Result::InvalidOperation, u"Component cannot be enabled or disabled");
}

} // namespace

AXPEComponent::AXPEComponent(EComponentKind kind, AXPEComponent& parent, const ADescriptor& descriptor)
    : m_name(descriptor.name), m_kind(kind), m_engine(parent.m_engine), m_parent(&parent)
{}

AXPEComponent::AXPEComponent(COrvaneXPE& engine) : m_kind(EComponentKind::Engine), m_engine(engine) {}

std::u16string_view AXPEComponent::GetName() const
{
    return m_name.empty() ? TraitsOf(m_kind).defaultName : m_name;
}

AXPEComponent* AXPEComponent::GetChild(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

AXPEComponent* AXPEComponent::FindByPath(std::u16string_view path, EComponentKind kind)
{
    if (path.empty() || path == u"/")
        return m_kind == kind ? this : nullptr;

    const std::u16string_view element = path.substr(0, path.find(u'/'));
    const auto child = std::ranges::find(m_children, element, &AXPEComponent::m_name);
    if (element.empty() || child == m_children.end())
        return nullptr;
    return (*child)->FindByPath(path.substr(std::min(element.size() + 1, path.size())), kind);
}

bool AXPEComponent::IsEnabled() const
{
    return !m_parent || HasBit(m_parent->GetEnabledChildren(), m_index);
}

Result AXPEComponent::SetEnabled(bool enabled)
{
    if (!m_parent)
        return ReportCannotBeSwitched("OrvaneXPE2::AXPEComponent::SetEnabled");
    const std::uint64_t others = m_parent->GetEnabledChildren() & ~Bit(m_index);
    return m_parent->SetEnabledChildren(enabled ? others | Bit(m_index) : others);
}

Result AXPEComponent::SetEnabledChildren(std::uint64_t mask)
{
    return mask == GetEnabledChildren() ? Result::Ok
                                        : ReportCannotBeSwitched("OrvaneXPE2::AXPEComponent::SetEnabledChildren");
}

Result AXPEComponent::ChangeEnabledChildren(EProperty property, std::uint64_t mask)
{
    mask &= ExistingChildren();
    return mask == GetEnabledChildren() ? Result::Ok : ChangeProperty(property, mask, GetEnabledChildren());
}

Result AXPEComponent::ChangeProperty(EProperty property, const PropertyValue& value, const PropertyValue& previous)
{
    return m_engine.Reconfigure([&] {
        const bool layoutWasPending = m_engine.m_layoutPending;
        const Result result = SetProperty(property, value, EDirection::Here);
        if (Failed(result)) {
            Ignore(SetProperty(property, previous, EDirection::Here));
            m_engine.m_layoutPending = layoutWasPending;
        }
        return result;
    });
}

Result AXPEComponent::SetProperty(EProperty property, const PropertyValue& value, EDirection direction)
{
    const KindTraits& traits = TraitsOf(m_kind);
    const auto number = static_cast<std::size_t>(property);
    const bool handled = HasBit(traits.handled, number);
    if (handled)
        RETURN_IF_FAILED(HandleProperty(property, value));

    // Whatever a component does not handle goes on in the direction in which it came.
    if (HasBit(traits.passedDown, number) || (!handled && direction == EDirection::FromParent)) {
        for (const auto& child : m_children)
            RETURN_IF_FAILED(child->SetProperty(property, value, EDirection::FromParent));
    } else if (HasBit(traits.passedUp, number) || (!handled && direction == EDirection::FromChild)) {
        if (!m_parent)
            return ReportError("OrvaneXPE2::AXPEComponent::TryProperty_ToParent", Result::InvalidOperation,
                               u"Could not transmit property to parent");
        return m_parent->SetProperty(property, value, EDirection::FromChild);
    }
    return Result::Ok;
}

Result AXPEComponent::HandleProperty(EProperty /*property*/, const PropertyValue& /*value*/)
{
    return ReportError("OrvaneXPE2::AXPEComponent::HandleProperty", Result::InvalidOperation,
                       u"No handler for such property");
}

void AXPEComponent::Reset()
{
    for (const std::size_t index : CSetBits(GetActiveChildren()))
        m_children[index]->Reset();
}

void AXPEComponent::Flush()
{
    for (const auto& child : m_children)
        child->Flush();
}

void AXPEComponent::Settle(EOutcome outcome)
{
    for (const auto& child : m_children)
        child->Settle(outcome);
}

Result AXPEComponent::HoldValues(bool resumes)
{
    for (const auto& child : m_children)
        RETURN_IF_FAILED(child->HoldValues(resumes));
    return Result::Ok;
}

void AXPEComponent::Dump(CDumpWriter& writer) const
{
    writer.Line(u"%s [%s] begin", TraitsOf(m_kind).title, GetName());
    writer.Indent();
    DumpProperties(writer);
    for (const std::size_t index : CSetBits(GetActiveChildren()))
        m_children[index]->Dump(writer);
    writer.Outdent();
    writer.Line(u"%s [%s] end", TraitsOf(m_kind).title, GetName());
}

} // namespace OrvaneXPE2
