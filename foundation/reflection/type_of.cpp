#include "foundation/reflection/type_of.h"

namespace Common {
namespace {

using namespace TypeCategory;
using namespace TypeProperty;

template <class T>
CTypeInfo DescribeArithmetic(const char16_t* name)
{
    TypeDefinition definition = Reflection::DefineObject<T>(kFundamental | kScalar | kArithmetic |
                                                            (std::is_integral_v<T> ? kIntegral : kFloatingPoint));
    definition.baseName = name;
    return CTypeInfo(definition);
}

} // namespace

// clang-format off
CTypeInfo Describe(Tag<bool>)          { return DescribeArithmetic<bool>(u"bool"); }
CTypeInfo Describe(Tag<char>)          { return DescribeArithmetic<char>(u"char"); }
CTypeInfo Describe(Tag<std::int8_t>)   { return DescribeArithmetic<std::int8_t>(u"signed char"); }
CTypeInfo Describe(Tag<std::uint8_t>)  { return DescribeArithmetic<std::uint8_t>(u"unsigned char"); }
CTypeInfo Describe(Tag<std::int16_t>)  { return DescribeArithmetic<std::int16_t>(u"short"); }
CTypeInfo Describe(Tag<std::uint16_t>) { return DescribeArithmetic<std::uint16_t>(u"unsigned short"); }
CTypeInfo Describe(Tag<std::int32_t>)  { return DescribeArithmetic<std::int32_t>(u"int"); }
CTypeInfo Describe(Tag<std::uint32_t>) { return DescribeArithmetic<std::uint32_t>(u"unsigned long"); }
CTypeInfo Describe(Tag<std::int64_t>)  { return DescribeArithmetic<std::int64_t>(u"long long"); }
CTypeInfo Describe(Tag<std::uint64_t>) { return DescribeArithmetic<std::uint64_t>(u"unsigned long long"); }
CTypeInfo Describe(Tag<float>)         { return DescribeArithmetic<float>(u"float"); }
CTypeInfo Describe(Tag<double>)        { return DescribeArithmetic<double>(u"double"); }
CTypeInfo Describe(Tag<Long>)          { return DescribeArithmetic<std::int32_t>(u"long"); }
// clang-format on

CTypeInfo Describe(Tag<void>)
{
    return CTypeInfo({.traits = {kFundamental | kVoid, kPod | kTriviallyCopyable}, .baseName = u"void"});
}

CTypeInfo Describe(Tag<WideChar>)
{
    return CTypeInfo({.traits = {kCompound | kObject, kLiteral | kStandardLayout | kTrivial | kTriviallyCopyable},
                      .size = sizeof(WideChar),
                      .alignment = alignof(WideChar),
                      .baseName = u"__wchar_t"});
}

} // namespace Common
