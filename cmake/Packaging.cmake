# What a release installs, and the Debian package CPack makes of it (scripts/package.sh): the tool,
# the launcher it copies, its manual page, the documentation and licence notes, and the CMake
# package. Everything is in the component setup-pack, so that nothing the tests or googletest
# would install comes along.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)
# Debian's Maintainer field needs an address; this one, in a domain reserved never to resolve,
# reaches nobody by mistake until the project names a real one.
set(SETUP_PACK_MAINTAINER "Setup Launcher Project <maintainers@setup-launcher.invalid>"
    CACHE STRING "The package's maintainer, as Debian's Maintainer field wants it")
set(PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
set(SETUP_PACK_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/setup-pack)
set(SETUP_PACK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/SetupPack)

# The notices of the header-only libraries compiled into the tool, as their Debian packages state
# them.
set(THIRD_PARTY_NOTICES "")
foreach(notice IN ITEMS /usr/share/doc/libcli11-dev/copyright
                        /usr/share/doc/nlohmann-json3-dev/copyright)
    if(NOT EXISTS ${notice})
        message(FATAL_ERROR "${notice} is missing: run scripts/install-deps.sh")
    endif()
    file(READ ${notice} text)
    string(APPEND THIRD_PARTY_NOTICES "\n${text}")
endforeach()
file(READ ${PROJECT_SOURCE_DIR}/LICENSE SETUP_PACK_LICENSE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/copyright.in ${PACKAGE_FILES}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in ${PACKAGE_FILES}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/builder/cli/setup-pack.1.in ${PACKAGE_FILES}/setup-pack.1
    @ONLY)
# Debian wants these compressed, and without a time stamp so that the package is reproducible.
set(COMPRESSED_FILES ${PACKAGE_FILES}/setup-pack.1.gz ${PACKAGE_FILES}/changelog.gz)
add_custom_command(OUTPUT ${COMPRESSED_FILES}
    COMMAND gzip -9nkf ${PACKAGE_FILES}/setup-pack.1 ${PACKAGE_FILES}/changelog
    DEPENDS ${PACKAGE_FILES}/setup-pack.1 ${PACKAGE_FILES}/changelog)
add_custom_target(package-files ALL DEPENDS ${COMPRESSED_FILES})

# The architecture of the tool is not the package's: a cross build for 32-bit Windows finds it.
write_basic_package_version_file(${PACKAGE_FILES}/SetupPackConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)

install(FILES ${SETUP_PACK_LAUNCHERS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/setup-pack
    COMPONENT setup-pack)
install(FILES ${PACKAGE_FILES}/setup-pack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT setup-pack)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PACKAGE_FILES}/copyright ${PACKAGE_FILES}/changelog.gz
    DESTINATION ${SETUP_PACK_DOC_DIR} COMPONENT setup-pack)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/SetupPackConfig.cmake
              ${PACKAGE_FILES}/SetupPackConfigVersion.cmake
    DESTINATION ${SETUP_PACK_CMAKE_DIR} COMPONENT setup-pack)

# The Windows zip (scripts/package.sh), installed as its own component and only on request: one
# folder with setup-pack.exe, the launchers where it looks for them, the CMake package where
# find_package looks on Windows, and the licence notes. Its runtime is linked into setup-pack.exe,
# a 64-bit program: the x86-64 mingw-w64 C runtime and winpthreads, and libstdc++ and libgcc of
# the x86-64 posix compilers (one copyright file for both), so their notices come along.
set(ZIP_NOTICES ${PACKAGE_FILES}/copyright.txt)
file(READ ${PACKAGE_FILES}/copyright zip_notices)
foreach(notice IN ITEMS /usr/share/doc/mingw-w64-x86-64-dev/copyright
                        /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright)
    file(READ ${notice} text)
    string(APPEND zip_notices "\n${text}")
endforeach()
file(WRITE ${ZIP_NOTICES} "${zip_notices}")
install(PROGRAMS ${WINDOWS_SETUP_PACK} DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)
install(FILES ${SETUP_PACK_LAUNCHERS} ${PROJECT_SOURCE_DIR}/README.md
              ${CMAKE_CURRENT_LIST_DIR}/package/SetupPackConfig.cmake
              ${PACKAGE_FILES}/SetupPackConfigVersion.cmake ${ZIP_NOTICES}
    DESTINATION . COMPONENT windows-zip EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME setup-pack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SETUP_PACK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds self-extracting setup executables for Windows")
set(CPACK_PACKAGE_DESCRIPTION
"setup-pack packs an installer and its files into a single setup.exe for
32-bit Windows, from Linux build machines: the setup writes its payload to a
fresh work directory, starts the installer, waits for it and cleans up. It
also lists, verifies and extracts existing setups, and comes with a CMake
package whose setup_pack_add_setup() builds setups from a project's targets.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};setup-pack;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/StagedFileTimes.cmake)
include(CPack)
