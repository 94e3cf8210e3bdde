// The indented text in which an engine describes its running graph.
#pragma once

#include "foundation/format.h"
#include "foundation/reflection/type_of.h"

#include <cstdio>

namespace OrvaneXPE2 {

class CDumpWriter {
public:
    /// Without a file, lines go to the debug output.
    explicit CDumpWriter(std::FILE* file = nullptr, std::u16string_view indentation = u"  ")
        : m_file(file), m_indentation(indentation)
    {}

    template <class... Args>
    void Line(std::u16string_view format, const Args&... args)
    {
        WriteLine(format, Common::PackArguments(args...));
    }

    template <class T>
    void Value(std::u16string_view name, const T& value)
    {
        Value(name, &value, Common::TypeOf<T>());
    }

    void Value(std::u16string_view name, const void* value, const Common::CTypeInfo& type);
    void Mask(std::u16string_view name, std::uint64_t mask);

    void Indent() { ++m_depth; }
    void Outdent() { --m_depth; }

private:
    void WriteLine(std::u16string_view format, Common::FormatArguments arguments);

    std::FILE* m_file;
    std::u16string_view m_indentation;
    std::size_t m_depth = 0;
};

} // namespace OrvaneXPE2
