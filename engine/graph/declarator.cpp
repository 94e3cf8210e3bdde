/*
 * Flattens a chain of nested calls into the entry list that ParseDeclarator reads back. The public
 * calls differ only in their id and fields; Open closes what cannot hold the new descriptor, then
 * appends id, name and fields. Children simply follow their parent, and m_open keeps the ids that
 * still await a closing entry.
 */
#include "engine/graph/declarator.h"

namespace OrvaneXPE2 {
namespace {

DeclEntry Address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

CDeclaratorBuilder::CDeclaratorBuilder(const char16_t* name)
{
    Open(EDescriptorId::Root, name, {});
}

CDeclaratorBuilder& CDeclaratorBuilder::Stage(const char16_t* name, ChannelMask passThrough)
{
    return Open(EDescriptorId::Stage, name, {passThrough});
}

CDeclaratorBuilder& CDeclaratorBuilder::Section(const char16_t* name, EProcessorKind kind)
{
    // The parser takes one entry after the kind and ignores its value; without it the following
    // directive would be swallowed.
    constexpr DeclEntry kReserved = 0;
    return Open(EDescriptorId::Section, name, {static_cast<DeclEntry>(kind), kReserved});
}

CDeclaratorBuilder& CDeclaratorBuilder::Unit(const char16_t* name, ChannelMask inputs, ChannelMask outputs,
                                             const void* staticSettings)
{
    return Open(EDescriptorId::Unit, name, {Address(staticSettings), inputs, outputs});
}

CDeclaratorBuilder& CDeclaratorBuilder::Filter(const char16_t* name, ChannelMask inputs, ChannelMask outputs)
{
    return Open(EDescriptorId::Filter, name, {inputs, outputs});
}

CDeclaratorBuilder& CDeclaratorBuilder::DataSet(const char16_t* name, std::uint32_t id, std::uint32_t rate,
                                                const FirDataHeader* taps)
{
    return Open(EDescriptorId::DataSet, name,
                {id, rate, static_cast<DeclEntry>(EFilterSourceType::Taps), Address(taps), sizeof(FirDataHeader)});
}

CDeclaratorBuilder& CDeclaratorBuilder::DataSet(const char16_t* name, std::uint32_t id, std::uint32_t rate,
                                                const AIR3DBase* base)
{
    return Open(EDescriptorId::DataSet, name,
                {id, rate, static_cast<DeclEntry>(EFilterSourceType::Base3D), Address(base), sizeof(AIR3DBase)});
}

std::vector<DeclEntry> CDeclaratorBuilder::Finish()
{
    CloseDownTo(EDescriptorId::Root);
    return std::move(m_entries);
}

CDeclaratorBuilder& CDeclaratorBuilder::Open(EDescriptorId id, const char16_t* name,
                                             std::initializer_list<DeclEntry> fields)
{
    CloseDownTo(id);
    m_open.push_back(id);
    m_entries.push_back(static_cast<DeclEntry>(id));
    m_entries.push_back(Address(name));
    m_entries.insert(m_entries.end(), fields);
    return *this;
}

void CDeclaratorBuilder::CloseDownTo(EDescriptorId id)
{
    // Ids grow with depth, so this closes descriptors of the same kind or deeper, innermost first.
    // With 1, 2, 4 and 8 open, a new section (4) writes 0x1008 and 0x1004 and leaves 1 and 2 open.
    // A skipped level is not noticed here; the parser rejects it.
    for (; !m_open.empty() && m_open.back() >= id; m_open.pop_back())
        m_entries.push_back(static_cast<DeclEntry>(m_open.back()) | DESC_END);
}

} // namespace OrvaneXPE2
