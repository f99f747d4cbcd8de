# The native build: everything that needs no operating system, the builder, fuzzing and benchmarks.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(BENCH "Build the benchmarks" OFF)
option(WITH_WIN32 "Cross-build the launcher and its Win32 tests" ON)
set(RELEASE_TREE "" CACHE PATH "A build tree of these sources without sanitizers (scripts/package.sh's) \
whose setup-pack and Windows tool the tests take instead of this tree building them again")
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "Debian's googletest sources")

if(SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # A sanitizer's report needs only the file, line and function of each frame. The full debug
    # information took two fifths of the compile time of the largest test units, and with it
    # every link.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-gline-tables-only)
    endif()
endif()
if(SETUP_PACK_TESTS)
    # Its own install rules would put googletest beside setup-pack in a plain cmake --install.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own code only compares and reports: unoptimised it compiles in a third of the
    # time (with the sanitizers, 19 s of CPU less), and the test programs link as fast.
    target_compile_options(gtest PRIVATE -O0)
    target_compile_options(gtest_main PRIVATE -O0)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
include_directories(${PROJECT_SOURCE_DIR})

add_subdirectory(platform)
add_subdirectory(pack)
add_subdirectory(builder)
# Run at link time by the cross build, for its launcher images.
add_executable(run-from-swap ${CMAKE_CURRENT_LIST_DIR}/run_from_swap.cpp)
target_link_libraries(run-from-swap PRIVATE pe_lib)

# What the tests may take from the release tree (its release-tools.cmake, written below): the tool
# built without sanitizers, and the Windows tool.
if(RELEASE_TREE)
    include(${RELEASE_TREE}/release-tools.cmake)
    foreach(tool IN ITEMS ${RELEASE_SETUP_PACK} ${RELEASE_WINDOWS_SETUP_PACK})
        if(NOT EXISTS ${tool})
            message(FATAL_ERROR "${tool} is missing: build ${RELEASE_TREE} first")
        endif()
    endforeach()
endif()
# The Windows tool, for its tests and the zip: the release tree's, or the one this tree builds in
# win32-tool (cmake/Win32Project.cmake).
set(WINDOWS_TOOL_BINARY_DIR ${CMAKE_BINARY_DIR}/win32-tool)
set(BUILT_WINDOWS_SETUP_PACK ${WINDOWS_TOOL_BINARY_DIR}/builder/cli/setup-pack.exe)
if(RELEASE_WINDOWS_SETUP_PACK)
    set(WINDOWS_SETUP_PACK ${RELEASE_WINDOWS_SETUP_PACK})
else()
    set(WINDOWS_SETUP_PACK ${BUILT_WINDOWS_SETUP_PACK})
endif()

if(SETUP_PACK_TESTS)
    add_subdirectory(tests)
endif()
if(FUZZ)
    add_subdirectory(fuzz)
endif()
if(BENCH)
    add_subdirectory(bench)
endif()

if(WITH_WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/Win32Project.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
endif()

# For a tree that names this one as its RELEASE_TREE.
if(NOT SANITIZE)
    set(windows_tool "")
    if(WITH_WIN32)
        set(windows_tool ${WINDOWS_SETUP_PACK})
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/release-tools.cmake CONTENT
        "set(RELEASE_SETUP_PACK \"$<TARGET_FILE:setup-pack>\")\nset(RELEASE_WINDOWS_SETUP_PACK \"${windows_tool}\")\n")
endif()
