# Writes the source file OUTPUT, which defines NAME (see packed_files.h) as the contents of FILES.
# String literals rather than .incbin: they are read-only with every toolchain, and a compiler cache sees them change.

set(source "#include \"clients/data/packed_files.h\"\n\nnamespace OrvaneClients {\nnamespace {\n")
set(views "")
foreach(path IN LISTS FILES)
    cmake_path(GET path STEM stem)
    file(SIZE "${path}" size)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE ".." "\\\\x\\0" escaped "${hex}")
    string(APPEND source "constexpr std::uint8_t ${stem}[] = \"${escaped}\";\n")
    string(APPEND views "{${stem}, ${size}}, ")
endforeach()
file(WRITE "${OUTPUT}" "${source}constexpr std::span<const std::uint8_t> kViews[] = {${views}};\n}\n\n"
    "constinit const PackedFiles ${NAME} = kViews;\n}\n")
