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
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
include_directories(${PROJECT_SOURCE_DIR})

add_subdirectory(platform)
add_subdirectory(pack)
add_subdirectory(builder)
# Run at link time by the cross build, for its launcher images.
add_executable(run-from-swap ${CMAKE_CURRENT_LIST_DIR}/run_from_swap.cpp)
target_link_libraries(run-from-swap PRIVATE pe_lib)
add_subdirectory(tests)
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
