# Third-party libraries, all from Debian's packages.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)

find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
set_target_properties(TinyXML::TinyXML PROPERTIES
    IMPORTED_LOCATION "${TINYXML_LIBRARY}"
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
