# The cross build as an external project of the native one. It is configured and built with every
# native build, gets the native setup-pack for its test images, and its tests join this tree's
# ctest run.
include(ExternalProject)
set(WIN32_BINARY_DIR ${CMAKE_BINARY_DIR}/win32)
# Every launcher image needs run-from-swap; only the test images need the other tools, so that a
# tree without tests builds its launchers beside its native tools rather than after them.
set(win32_tools run-from-swap)
set(win32_tool_arguments)
if(SETUP_PACK_TESTS)
    list(APPEND win32_tools setup-pack make-test-block)
    set(win32_tool_arguments
        $<$<TARGET_EXISTS:setup-pack>:-DSETUP_PACK=$<TARGET_FILE:setup-pack>>
        $<$<TARGET_EXISTS:make-test-block>:-DTEST_BLOCK_TOOL=$<TARGET_FILE:make-test-block>>)
endif()
ExternalProject_Add(win32
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${WIN32_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
        -DCMAKE_BUILD_TYPE=Release
        ${win32_tool_arguments}
        -DRUN_FROM_SWAP=$<TARGET_FILE:run-from-swap>
        -DGOOGLETEST_SOURCE_DIR=${GOOGLETEST_SOURCE_DIR}
        -DWINE_PREFIX_DIR=${CMAKE_BINARY_DIR}/wine
        -DSETUP_PACK_TESTS=${SETUP_PACK_TESTS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
foreach(tool IN LISTS win32_tools)
    if(TARGET ${tool})
        add_dependencies(win32 ${tool})
    endif()
endforeach()

file(WRITE ${CMAKE_BINARY_DIR}/win32-tests.cmake "subdirs(\"${WIN32_BINARY_DIR}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/win32-tests.cmake)

# setup-pack for Windows, from the same sources; its tests run under Wine from this tree. Built only
# on request where the release tree gives one.
ExternalProject_Add(win32-tool
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${WINDOWS_TOOL_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DWINDOWS_TOOL=ON
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${BUILT_WINDOWS_SETUP_PACK}
    USES_TERMINAL_BUILD ON)
set(tool_folders $<TARGET_FILE_DIR:setup-pack>)
if(RELEASE_WINDOWS_SETUP_PACK)
    set_target_properties(win32-tool PROPERTIES EXCLUDE_FROM_ALL ON)
else()
    list(APPEND tool_folders ${WINDOWS_TOOL_BINARY_DIR}/builder/cli)
endif()

# The launchers the tools copy, placed where setup-pack build looks for them when --stub is not
# given, so that the tools of the build tree work as installed ones do. The package and the zip
# ship the same list.
set(SETUP_PACK_LAUNCHERS ${WIN32_BINARY_DIR}/setup.exe ${WIN32_BINARY_DIR}/setup-passthrough.exe)
set(copies)
foreach(folder IN LISTS tool_folders)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SETUP_PACK_LAUNCHERS} ${folder})
endforeach()
add_custom_target(launchers-beside-tools ALL ${copies} VERBATIM)
add_dependencies(launchers-beside-tools win32 setup-pack)
if(NOT RELEASE_WINDOWS_SETUP_PACK)
    add_dependencies(launchers-beside-tools win32-tool)
endif()
