/*
 * Parses the flat entries by recursive descent into a tree of descriptors. Each ParseDecl reads
 * the fields of one kind and, except for a data set, hands over to ParseElmts, which reads
 * children until the matching closing directive. All of them consume the same cursor, m_entries,
 * so the order of the reads is the format itself. The first failure ends the parse, and the
 * caller's root is assigned only after everything has succeeded.
 */
#include "engine/graph/descriptors.h"

#include <limits>

namespace OrvaneXPE2 {
namespace {

constexpr std::string_view kNewDescriptor = "OrvaneXPE2::ADescriptor::NewDescriptor";
constexpr std::string_view kParseElmts = "OrvaneXPE2::ADescContainerT::ParseElmts";

Result ValidateName(std::u16string_view name)
{
    if (name.find(u'/') != std::u16string_view::npos)
        return ReportError("OrvaneXPE2::ADescriptor::ValidateName", Result::InvalidParameter,
                           u"%s is not a valid name: delimiter characters are not allowed in names", name);
    return Result::Ok;
}

Result ReportMismatchedEnd()
{
    return ReportError(kNewDescriptor, Result::InvalidParameter,
                       u"Erroneous XPE declarator: the DESC_END and DESC_START directives do not match.");
}

Result ReportBadDataSet(Result code, std::u16string_view reason)
{
    return ReportError("OrvaneXPE2::CFilterDataSetDesc::ParseDecl", code, u"Erroneous declarator: %s", reason);
}

class CParser {
public:
    explicit CParser(std::span<const DeclEntry> entries) : m_entries(entries) {}

    Result ParseOutermost(std::shared_ptr<const COrvaneXPEDesc>& root)
    {
        Opening opening;
        RETURN_IF_FAILED(ReadOpening(opening));
        // The kinds below the root are parsed into a temporary only to be checked. A closing
        // directive such as 0x1001 matches no case and falls through to the mismatch report.
        switch (static_cast<EDescriptorId>(opening.directive)) {
        case EDescriptorId::Root: {
            auto parsed = std::make_shared<COrvaneXPEDesc>();
            // ParseElmts names only the children, so the outermost descriptor gets its name here.
            parsed->name = opening.name;
            RETURN_IF_FAILED(ParseElmts(*parsed));
            root = std::move(parsed);
            return Result::Ok;
        }
        case EDescriptorId::Stage:
            return Check<CXPEStageDesc>();
        case EDescriptorId::Section:
            return Check<CStageSectionDesc>();
        case EDescriptorId::Unit:
            return Check<CSectionUnitDesc>();
        case EDescriptorId::Filter:
            return Check<CUnitFilterDesc>();
        case EDescriptorId::DataSet:
            return Check<CFilterDataSetDesc>();
        }
        return ReportMismatchedEnd();
    }

private:
    /// A DESC_START directive with its name, or a DESC_END.
    struct Opening {
        std::uint32_t directive = 0;
        std::u16string_view name;
    };

    /// Takes one entry for each field.
    template <class... Fields>
    Result Read(Fields&... fields)
    {
        // The count is checked for the whole group before anything is taken, so Take may use
        // front() without a test of its own.
        if (m_entries.size() < sizeof...(Fields))
            return ReportError("OrvaneXPE2::GetDeclEntryBase", Result::InvalidParameter, u"Declarator end reached");
        (Take(fields), ...);
        return Result::Ok;
    }

    template <class Field>
    void Take(Field& field)
    {
        // std::bit_cast demands equal sizes, so pointer fields compile only where a pointer is as
        // wide as an 8-byte entry.
        if constexpr (std::is_pointer_v<Field>)
            field = std::bit_cast<Field>(m_entries.front());
        else
            field = static_cast<Field>(m_entries.front());
        m_entries = m_entries.subspan(1);
    }

    Result ReadOpening(Opening& opening)
    {
        RETURN_IF_FAILED(Read(opening.directive));
        // A closing directive has no name. Reading one would swallow the next descriptor's id.
        if (opening.directive & DESC_END)
            return Result::Ok;

        const char16_t* name = nullptr;
        RETURN_IF_FAILED(Read(name));
        // A null name and the literal NoName both leave the name empty.
        if (name && std::u16string_view(name) != u"NoName")
            opening.name = name;
        RETURN_IF_FAILED(ValidateName(opening.name));

        // Valid ids are the single bits from 1 to 32: 0 and 3 fail the first test, 64 the second.
        if (!std::has_single_bit(opening.directive) || EDescriptorId{opening.directive} > EDescriptorId::DataSet)
            return ReportError(kNewDescriptor, Result::InvalidParameter,
                               u"Erroneous XPE declarator: 0x%X is not a valid descriptor ID", opening.directive);
        return Result::Ok;
    }

    template <class Descriptor>
    Result Check()
    {
        Descriptor descriptor;
        return ParseDecl(descriptor);
    }

    // Fills the container until its own closing directive, then applies the limits: a unit passes
    // 0 and 1, the others keep 1 and 64. The reference to the new child stays valid during the
    // recursion, because ParseDecl grows only vectors inside that child.
    template <class Container>
    Result ParseElmts(Container& container, std::size_t least = 1, std::size_t most = kMaxChildren)
    {
        using Child = typename decltype(container.children)::value_type;
        while (true) {
            Opening opening;
            RETURN_IF_FAILED(ReadOpening(opening));
            // Inside a section (4) this is 0x1004. A data set reads its own closing entry in
            // ParseDecl, so that one does not turn up here.
            if (opening.directive == (static_cast<std::uint32_t>(Container::kId) | DESC_END))
                break;
            if (opening.directive & DESC_END)
                return ReportMismatchedEnd();
            // Levels cannot be skipped: a filter (16) directly in a section (4) is refused, since
            // a section's children are units (8).
            if (EDescriptorId{opening.directive} != Child::kId)
                return ReportError(kParseElmts, Result::InvalidParameter,
                                   u"Erroneous XPE declarator: descriptor 0x%X cannot be nested in descriptor 0x%X",
                                   opening.directive, Container::kId);

            Child& child = container.children.emplace_back();
            child.name = opening.name;
            RETURN_IF_FAILED(ParseDecl(child));
            if (container.children.size() > most)
                return ReportError(kParseElmts, Result::InvalidParameter, u"Too many elements in descriptor");
        }
        if (container.children.size() < least)
            return ReportError(kParseElmts, Result::InvalidParameter, u"Such descriptor cannot be empty");
        return Result::Ok;
    }

    Result ParseDecl(CXPEStageDesc& stage)
    {
        RETURN_IF_FAILED(Read(stage.passThrough));
        return ParseElmts(stage);
    }

    Result ParseDecl(CStageSectionDesc& section)
    {
        DeclEntry kind = 0;
        RETURN_IF_FAILED(Read(kind));
        RETURN_IF_FAILED(ASignalBlockProcessor::GetSBP(kind, section.processor));
        // Must be set before the children are parsed, as GenChanCaps and the data set check read
        // it. Sections do not nest, so it stays right until the next section replaces it.
        m_properties = &section.processor->Properties();

        DeclEntry reserved = 0;
        RETURN_IF_FAILED(Read(reserved));
        return ParseElmts(section);
    }

    Result ParseDecl(CSectionUnitDesc& unit)
    {
        const void* record = nullptr;
        RETURN_IF_FAILED(Read(record));
        // Without a record the settings stay empty, and Get returns null for them.
        if (record)
            RETURN_IF_FAILED(unit.staticSettings.SetSettings(record));
        RETURN_IF_FAILED(Read(unit.inputCaps, unit.outputCaps));
        RETURN_IF_FAILED(ParseElmts(unit, 0, 1));
        // Has to follow ParseElmts, because the caps may come from the filter parsed there.
        GenChanCaps(unit);
        return Result::Ok;
    }

    // Settles the caps in order of precedence. A filter's caps win, even in an analyser section;
    // an analyser unit without a filter has its declared outputs replaced by 0, the value of
    // COPY_INPUT; any other unit keeps what it declared.
    void GenChanCaps(CSectionUnitDesc& unit) const
    {
        if (!unit.children.empty()) {
            unit.inputCaps = unit.children.front().inputCaps;
            unit.outputCaps = unit.children.front().outputCaps;
        } else if (m_properties && m_properties->isAnalyser) {
            unit.outputCaps = 0;
        }
    }

    Result ParseDecl(CUnitFilterDesc& filter)
    {
        RETURN_IF_FAILED(Read(filter.inputCaps, filter.outputCaps));
        return ParseElmts(filter);
    }

    Result ParseDecl(CFilterDataSetDesc& dataSet)
    {
        EFilterSourceType type{};
        const std::byte* data = nullptr;
        std::size_t size = 0;
        std::uint32_t end = 0;
        // The order mirrors what DataSet writes in the builder. A data set has no children, so its
        // closing directive is read like a last field and compared below.
        RETURN_IF_FAILED(Read(dataSet.id, dataSet.frequency, type, data, size, end));

        if (dataSet.frequency == 0 || dataSet.frequency == std::numeric_limits<std::uint32_t>::max())
            return ReportBadDataSet(Result::OutOfBounds, u"data set frequency is out of bounds");
        if (dataSet.id >= kMaxChildren)
            return ReportBadDataSet(Result::OutOfBounds, u"data set ID is out of bounds");
        // The type is a number cast to the enumeration, so its range is checked before it selects
        // a formatter.
        if (type > EFilterSourceType::Base3D)
            return ReportBadDataSet(Result::OutOfBounds, u"unknown data set source type");
        if (end != (static_cast<std::uint32_t>(EDescriptorId::DataSet) | DESC_END))
            return ReportBadDataSet(Result::InvalidParameter, u"DESC_END directive expected");

        dataSet.formatter = GetFilterFormatter(type);
        // The properties are null when the outermost descriptor is a unit, filter or data set. The
        // match with the processor's kind is then skipped.
        if (!dataSet.formatter || (m_properties && dataSet.formatter->ProducedKind() != m_properties->filterData))
            return ReportBadDataSet(Result::InvalidParameter,
                                    u"data set source type does not match the signal block processor requirements");
        if (!data || size == 0)
            return ReportBadDataSet(Result::InvalidParameter, u"no static data provided");
        // Only a view is kept, in contrast to the static settings, which are copied.
        dataSet.staticData = {data, size};
        return Result::Ok;
    }

    std::span<const DeclEntry> m_entries;
    const ProcessorProperties* m_properties = nullptr; ///< of the enclosing section's kind
};

} // namespace

Result ParseDeclarator(std::span<const DeclEntry> entries, std::shared_ptr<const COrvaneXPEDesc>& root)
{
    return CatchOutOfMemory(kNewDescriptor, [&] { return CParser(entries).ParseOutermost(root); });
}

} // namespace OrvaneXPE2
