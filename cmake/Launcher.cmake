# What the launcher's resource script reads; the resource compiler does not report them as
# dependencies, so a change to them must be named to rebuild the images that include the script.
set(LAUNCHER_RESOURCE_FILES
    ${PROJECT_SOURCE_DIR}/setup/resources/launcher.rc
    ${PROJECT_SOURCE_DIR}/setup/resources/launcher.ico
    ${PROJECT_SOURCE_DIR}/setup/resources/launcher.manifest
    ${PROJECT_SOURCE_DIR}/pack/launcher_kind.h
    ${GENERATED_HEADERS}/launcher_version.h)

# The clean-up walks a tree one call deep per level, and the long path form lets names of one
# character nest about 16,000 levels deep: more than the linker's default of 2 MiB holds. Only the
# stack that a run touches is ever committed.
set(LAUNCHER_STACK_RESERVE 4194304)

# add_launcher_executable(target [extra .rc files...])
# A launcher image: the run sequence, its own resources, and whatever payload the extra resource
# scripts add. Links no runtime: entry RunSetup, imports from kernel32, shell32 and advapi32 only.
if(NOT RUN_FROM_SWAP)
    message(FATAL_ERROR "RUN_FROM_SWAP must name the native build's run-from-swap tool")
endif()
function(add_launcher_executable target)
    add_executable(${target} WIN32
        ${PROJECT_SOURCE_DIR}/setup/run_setup.cpp
        ${PROJECT_SOURCE_DIR}/platform/runtime.cpp
        ${ARGN})
    target_compile_options(${target} PRIVATE ${LAUNCHER_COMPILE_OPTIONS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/setup/resources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY OBJECT_DEPENDS ${LAUNCHER_RESOURCE_FILES})
    target_link_options(${target} PRIVATE
        -nostdlib -nostartfiles -Wl,--entry=_RunSetup -Wl,--subsystem,windows -s
        -Wl,--gc-sections -Wl,--file-alignment,512 -Wl,--stack,${LAUNCHER_STACK_RESERVE}
        -Wl,-Map,$<TARGET_FILE_DIR:${target}>/${target}.map
        -Wl,-T,${CMAKE_CURRENT_FUNCTION_LIST_DIR}/launcher.ld)
    set_property(TARGET ${target} APPEND PROPERTY
        LINK_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/launcher.ld)
    # Payloads of a gigabyte and more need the address space above 2 GiB for the image and the
    # unpack buffer; no code of the launcher compares addresses or sizes as signed numbers.
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
    target_link_libraries(${target} PRIVATE setup_lib kernel32 shell32 advapi32 gcc)
    # Run from swap when started from removable media or the network; the linker has no option.
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${RUN_FROM_SWAP} $<TARGET_FILE:${target}>)
endfunction()

# add_pass_through_launcher(target [extra .rc files...])
# A launcher image from the same sources, compiled to hand the installer the setup's own command
# line and to end with the installer's exit code. Its resource script marks it so that a tool can
# tell it from the default one.
function(add_pass_through_launcher target)
    add_launcher_executable(${target} ${ARGN})
    target_compile_definitions(${target} PRIVATE LAUNCHER_PASS_THROUGH=1)
endfunction()

# add_wide_road_launcher(target [PASS_THROUGH] [extra .rc files...])
# For tests only: a launcher with its own resources, from the same sources, that takes the road of a machine on which
# no path has an 8-bit form (a volume without short names, characters the code page lacks). Only
# the check of an 8-bit spelling is compiled otherwise, to refuse every one; the image's own copy
# of it takes the place of the library's.
function(add_wide_road_launcher target)
    cmake_parse_arguments(W "PASS_THROUGH" "" "" ${ARGN})
    add_launcher_executable(${target} ${PROJECT_SOURCE_DIR}/platform/short_path.cpp
        ${PROJECT_SOURCE_DIR}/setup/resources/launcher.rc ${W_UNPARSED_ARGUMENTS})
    target_compile_definitions(${target} PRIVATE LAUNCHER_NO_ANSI_FORM=1
        LAUNCHER_PASS_THROUGH=$<BOOL:${W_PASS_THROUGH}>)
endfunction()
