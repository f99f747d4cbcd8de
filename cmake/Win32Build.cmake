# The launcher and the Win32 test programs, built with the mingw-w64 i686 cross compiler.
enable_language(RC)
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "Debian's googletest sources")
set(SETUP_PACK "" CACHE FILEPATH "The native setup-pack tool, for making test setup images")
set(TEST_BLOCK_TOOL "" CACHE FILEPATH "The native make-test-block tool, for test payload blocks")
set(RUN_FROM_SWAP "" CACHE FILEPATH "The native run-from-swap tool, which every launcher image needs")

# Test programs carry their runtime inside, so that Wine needs no mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static")
if(SETUP_PACK_TESTS)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own code only compares and reports: at -O1 it compiles in about 60 % of the time
    # and links fastest (at -O0 its library is four times the size, and every test program's link
    # takes five times as long).
    target_compile_options(gtest PRIVATE -O1)
    target_compile_options(gtest_main PRIVATE -O1)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
include_directories(${PROJECT_SOURCE_DIR})
# The launcher's resource script takes its version from here.
set(GENERATED_HEADERS ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/setup/resources/launcher_version.h.in
    ${GENERATED_HEADERS}/launcher_version.h @ONLY)
include_directories(${GENERATED_HEADERS})

# Code that goes into the launcher: no runtime, no unwinding, no hidden library calls.
set(LAUNCHER_COMPILE_OPTIONS
    -Os -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -fno-tree-loop-distribute-patterns)

include(${CMAKE_CURRENT_LIST_DIR}/Launcher.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WineTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SetupImages.cmake)
add_subdirectory(platform)
add_subdirectory(pack)
add_subdirectory(services)
add_subdirectory(setup)
if(SETUP_PACK_TESTS)
    add_subdirectory(tests)
    add_subdirectory(bench/win32)
endif()
