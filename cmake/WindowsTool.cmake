# setup-pack itself for Windows: a 64-bit console program cross-built with mingw-w64 from the
# builder's own target lists, its C and C++ runtime linked in so that it runs from a bare folder.
# 64-bit, so that it holds whatever the Linux tool holds: the setups it reads and writes reach
# gigabytes, which a 32-bit address space does not hold in one piece. The launcher's pack and
# platform code is built here in its portable form, as in the native tree.
set(WINDOWS_TOOL_BUILD ON)
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "${CMAKE_EXE_LINKER_FLAGS_RELEASE} -s")
include(${CMAKE_CURRENT_LIST_DIR}/Warnings.cmake)
include_directories(${PROJECT_SOURCE_DIR})

# CLI11 and nlohmann-json are header-only and the same for every target, but the cross compiler
# does not search the host's include directory, and all of it would bring the host's C library.
set(HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(library IN ITEMS CLI nlohmann)
    file(MAKE_DIRECTORY ${HOST_HEADERS})
    file(CREATE_LINK /usr/include/${library} ${HOST_HEADERS}/${library} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${HOST_HEADERS})

add_subdirectory(platform)
add_subdirectory(pack)
add_subdirectory(builder)
