# find_package(SetupPack): the setup-pack tool as the imported executable SetupPack::setup-pack,
# and setup_pack_add_setup() to build setup executables with it.
#
# Installed in <prefix>/lib/cmake/SetupPack/ beside <prefix>/bin/setup-pack, or (the Windows zip)
# in the folder of setup-pack.exe itself.
include_guard(GLOBAL)
get_filename_component(_setup_pack_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
find_program(SETUP_PACK_EXECUTABLE NAMES setup-pack setup-pack.exe
    PATHS "${CMAKE_CURRENT_LIST_DIR}" "${_setup_pack_prefix}/bin"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
unset(_setup_pack_prefix)
if(NOT SETUP_PACK_EXECUTABLE)
    set(SetupPack_FOUND FALSE)
    set(SetupPack_NOT_FOUND_MESSAGE
        "setup-pack is not installed beside ${CMAKE_CURRENT_LIST_FILE}")
    return()
endif()
if(NOT TARGET SetupPack::setup-pack)
    add_executable(SetupPack::setup-pack IMPORTED)
    set_target_properties(SetupPack::setup-pack PROPERTIES
        IMPORTED_LOCATION "${SETUP_PACK_EXECUTABLE}")
endif()

# The launcher <file> as the package installs it for setup-pack build to copy: beside the tool (the
# Windows zip), or in share/setup-pack of its prefix. The setup is built from it by name, so that
# the rule depends on the very file it uses.
function(_setup_pack_installed_launcher var file)
    get_filename_component(tool_dir "${SETUP_PACK_EXECUTABLE}" DIRECTORY)
    foreach(candidate IN ITEMS "${tool_dir}/${file}" "${tool_dir}/../share/setup-pack/${file}")
        if(EXISTS "${candidate}")
            get_filename_component(${var} "${candidate}" ABSOLUTE)
            set(${var} "${${var}}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "The launcher ${file} is not installed with ${SETUP_PACK_EXECUTABLE}")
endfunction()

# For one input, a target or a file relative to the current source directory: what goes on the
# command line (the target's file) and what the setup depends on (the target, or the file).
macro(_setup_pack_add_input flag item)
    if(TARGET "${item}")
        list(APPEND arguments ${flag} "$<TARGET_FILE:${item}>")
        list(APPEND depends "${item}")
    else()
        get_filename_component(_setup_pack_path "${item}" ABSOLUTE
            BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND arguments ${flag} "${_setup_pack_path}")
        list(APPEND depends "${_setup_pack_path}")
    endif()
endmacro()

# setup_pack_add_setup(<name> OUTPUT <file> INSTALL <target-or-file>
#                      [LOGO <file>] [SETTINGS <file>] [UNINSTALL <target-or-file>]
#                      [PACKS <target-or-file>...] [LEVEL <1-10> | STORE] [STUB <file>]
#                      [PASS_THROUGH]
#                      [ICON <file>] [FILE_VERSION <a.b.c.d>] [PRODUCT_VERSION <a.b.c.d>]
#                      [VERSION_STRINGS <key=value>...] [EXECUTION_LEVEL <level>]
#                      [MANIFEST <file>])
#
# Adds the target <name>, built by default, that writes the setup executable OUTPUT (relative to
# the current binary directory) with setup-pack build, and builds it again whenever an input, a
# target named as one, the launcher, or setup-pack itself changes. STUB names another launcher than
# the one installed with setup-pack; PASS_THROUGH builds on the pass-through launcher (setup-pack
# build --pass-through), which hands the installer the setup's command line and ends with its exit
# code; LEVEL is setup-pack build's --level (1 fastest, 10 smallest); the branding options are
# setup-pack build's --icon, --file-version,
# --product-version, --version-string (one for each pair), --execution-level and --manifest.
function(setup_pack_add_setup name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "STORE;PASS_THROUGH"
        "OUTPUT;INSTALL;LOGO;SETTINGS;UNINSTALL;LEVEL;STUB;ICON;FILE_VERSION;PRODUCT_VERSION;EXECUTION_LEVEL;MANIFEST"
        "PACKS;VERSION_STRINGS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "setup_pack_add_setup(${name}): unknown arguments: "
            "${arg_UNPARSED_ARGUMENTS}")
    endif()
    foreach(required IN ITEMS OUTPUT INSTALL)
        if(NOT arg_${required})
            message(FATAL_ERROR "setup_pack_add_setup(${name}): ${required} is required")
        endif()
    endforeach()

    set(arguments)
    set(depends)
    if(NOT arg_STUB)
        if(arg_PASS_THROUGH)
            _setup_pack_installed_launcher(launcher setup-passthrough.exe)
        else()
            _setup_pack_installed_launcher(launcher setup.exe)
        endif()
        list(APPEND arguments --stub "${launcher}")
        list(APPEND depends "${launcher}")
    endif()
    foreach(option IN ITEMS STUB LOGO INSTALL SETTINGS UNINSTALL ICON MANIFEST)
        if(arg_${option})
            string(TOLOWER "--${option}" flag)
            _setup_pack_add_input(${flag} "${arg_${option}}")
        endif()
    endforeach()
    foreach(option IN ITEMS FILE_VERSION PRODUCT_VERSION EXECUTION_LEVEL)
        if(arg_${option})
            string(TOLOWER "--${option}" flag)
            string(REPLACE "_" "-" flag "${flag}")
            list(APPEND arguments ${flag} "${arg_${option}}")
        endif()
    endforeach()
    foreach(pair IN LISTS arg_VERSION_STRINGS)
        list(APPEND arguments --version-string "${pair}")
    endforeach()
    foreach(pack IN LISTS arg_PACKS)
        _setup_pack_add_input(--pack "${pack}")
    endforeach()
    if(arg_PASS_THROUGH)
        list(APPEND arguments --pass-through)
    endif()
    # The tool judges the level and its clash with STORE, so that its range is stated once.
    if(arg_STORE)
        list(APPEND arguments --store)
    endif()
    if(DEFINED arg_LEVEL)
        list(APPEND arguments --level "${arg_LEVEL}")
    endif()

    get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    add_custom_command(OUTPUT "${output}"
        COMMAND SetupPack::setup-pack build ${arguments} -o "${output}"
        DEPENDS ${depends} "${SETUP_PACK_EXECUTABLE}"
        COMMENT "Packing setup ${arg_OUTPUT}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS "${output}")
endfunction()
