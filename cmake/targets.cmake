# Compiler settings, and the functions that declare the project's libraries and test programs.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

set(ORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with, as given to -fsanitize=")
if(ORVANE_SANITIZE)
    add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=${ORVANE_SANITIZE} -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${ORVANE_SANITIZE})
endif()

option(ORVANE_FUZZ "Link the targets in tests/fuzz/ with libFuzzer, and tell it what the code does" OFF)
if(ORVANE_FUZZ)
    # Tracing comparisons would take a quarter of the time, and the targets choose their magic numbers from lists.
    add_compile_options(-O2 -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp)
endif()

add_library(orvane_options INTERFACE)
target_include_directories(orvane_options INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_options(orvane_options INTERFACE
    -Wall -Wextra -Wshadow -Wno-missing-field-initializers -Werror -fno-math-errno)
if(WIN32)
    target_compile_definitions(orvane_options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

# orvane_library(<name> SOURCES <file>... [USES <library>...])
function(orvane_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC orvane_options ${arg_USES})
endfunction()

# orvane_test(<name> SOURCES <file>... [USES <library>...])
# A whole program is one CTest entry: under Wine, starting a process costs more than most tests do.
function(orvane_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_USES} orvane_test_support)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()
