# The native build: everything that needs no operating system, the builder, fuzzing and benchmarks.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(BENCH "Build the benchmarks" OFF)
option(WITH_WIN32 "Cross-build the launcher and its Win32 tests" ON)
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "Debian's googletest sources")

if(SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(SETUP_PACK_TESTS)
    # Its own install rules would put googletest beside setup-pack in a plain cmake --install.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

add_compile_options(-Wall -Wextra -Werror)
# GCC 12 at -O3 reports a false -Wrestrict overlap inside std::string's operator+ (GCC bug 105329);
# it names no fault in the code, so that one check is off for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
include_directories(${PROJECT_SOURCE_DIR})

add_subdirectory(platform)
add_subdirectory(pack)
add_subdirectory(builder)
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
