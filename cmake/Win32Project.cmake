# The cross build as an external project of the native one. It is configured and built with every
# native build, gets the native setup-pack for its test images, and its tests join this tree's
# ctest run.
include(ExternalProject)
set(WIN32_BINARY_DIR ${CMAKE_BINARY_DIR}/win32)
ExternalProject_Add(win32
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${WIN32_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
        -DCMAKE_BUILD_TYPE=Release
        $<$<TARGET_EXISTS:setup-pack>:-DSETUP_PACK=$<TARGET_FILE:setup-pack>>
        $<$<TARGET_EXISTS:make-test-block>:-DTEST_BLOCK_TOOL=$<TARGET_FILE:make-test-block>>
        -DRUN_FROM_SWAP=$<TARGET_FILE:run-from-swap>
        -DGOOGLETEST_SOURCE_DIR=${GOOGLETEST_SOURCE_DIR}
        -DWINE_PREFIX_DIR=${CMAKE_BINARY_DIR}/wine
        -DSETUP_PACK_TESTS=${SETUP_PACK_TESTS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
foreach(tool IN ITEMS setup-pack make-test-block run-from-swap)
    if(TARGET ${tool})
        add_dependencies(win32 ${tool})
    endif()
endforeach()

file(WRITE ${CMAKE_BINARY_DIR}/win32-tests.cmake "subdirs(\"${WIN32_BINARY_DIR}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/win32-tests.cmake)

# setup-pack for Windows, from the same sources; its tests run under Wine from this tree.
set(WINDOWS_TOOL_BINARY_DIR ${CMAKE_BINARY_DIR}/win32-tool)
set(WINDOWS_SETUP_PACK ${WINDOWS_TOOL_BINARY_DIR}/builder/cli/setup-pack.exe)
ExternalProject_Add(win32-tool
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${WINDOWS_TOOL_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DWINDOWS_TOOL=ON
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${WINDOWS_SETUP_PACK}
    USES_TERMINAL_BUILD ON)

# The launchers the tools copy, placed where setup-pack build looks for them when --stub is not
# given, so that the tools of the build tree work as installed ones do. The package and the zip
# ship the same list.
set(SETUP_PACK_LAUNCHERS ${WIN32_BINARY_DIR}/setup.exe ${WIN32_BINARY_DIR}/setup-passthrough.exe)
add_custom_target(launchers-beside-tools ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SETUP_PACK_LAUNCHERS} $<TARGET_FILE_DIR:setup-pack>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SETUP_PACK_LAUNCHERS}
            ${WINDOWS_TOOL_BINARY_DIR}/builder/cli
    VERBATIM)
add_dependencies(launchers-beside-tools win32 win32-tool setup-pack)
