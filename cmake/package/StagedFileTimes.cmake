# Run by CPack between staging and packing: every staged file and folder takes the time that
# SOURCE_DATE_EPOCH names (scripts/package.sh sets the last commit's), so that two packages of
# one commit are the same bytes rather than each carrying the time of its build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    message(FATAL_ERROR "CPack named no staging folder: \"${CPACK_TEMPORARY_INSTALL_DIRECTORY}\"")
endif()
execute_process(
    COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
