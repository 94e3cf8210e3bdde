# Third-party libraries, all from Debian's packages. Those that Debian does not build for MinGW are compiled from
# their packaged source.

find_package(Threads REQUIRED)

if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)

    set(googletest /usr/src/googletest/googletest)
    add_library(gtest STATIC ${googletest}/src/gtest-all.cc)
    target_include_directories(gtest SYSTEM PUBLIC ${googletest}/include PRIVATE ${googletest})
    add_library(gtest_main STATIC ${googletest}/src/gtest_main.cc)
    target_link_libraries(gtest_main PUBLIC gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
else()
    find_package(ZLIB REQUIRED)
    find_package(GTest REQUIRED)
endif()

# The XML parser reads what users hand us, so the fuzzer must see into it.
if(WIN32 OR ORVANE_FUZZ)
    set(tinyxml "${PROJECT_BINARY_DIR}/tinyxml")
    if(NOT EXISTS "${tinyxml}/tinyxmlparser.cpp")
        execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-tinyxml" "${tinyxml}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    add_library(tinyxml STATIC "${tinyxml}/tinyxml.cpp" "${tinyxml}/tinyxmlerror.cpp" "${tinyxml}/tinyxmlparser.cpp")
    target_include_directories(tinyxml SYSTEM PUBLIC "${tinyxml}")
else()
    find_library(TINYXML_LIBRARY tinyxml REQUIRED)
    add_library(tinyxml INTERFACE)
    target_link_libraries(tinyxml INTERFACE "${TINYXML_LIBRARY}")
endif()

# Debian builds TinyXML on the standard library's strings, and its class layouts depend on that.
set_property(TARGET tinyxml APPEND PROPERTY COMPILE_DEFINITIONS TIXML_USE_STL)
target_compile_definitions(tinyxml INTERFACE TIXML_USE_STL)
add_library(TinyXML::TinyXML ALIAS tinyxml)
