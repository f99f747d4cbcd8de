# add_setup_image(NAME [PASS_THROUGH] RESOURCES RESNAME=FILE... [DEPENDS target...])
# A launcher image with payload resources of type MYRES, linked with windres. The builder tool makes
# real setups without a toolchain; this path also makes images the tool refuses to write, such as
# damaged blocks or gaps in the numbered packs. FILE may hold generator expressions.
function(add_setup_image name)
    cmake_parse_arguments(I "PASS_THROUGH" "" "RESOURCES;DEPENDS" ${ARGN})
    set(script "#include \"launcher.rc\"\n")
    foreach(resource IN LISTS I_RESOURCES)
        string(FIND "${resource}" "=" split)
        string(SUBSTRING "${resource}" 0 ${split} resourceName)
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${resource}" ${split} -1 file)
        string(APPEND script "${resourceName} MYRES \"${file}\"\n")
        list(APPEND files "${file}")
    endforeach()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    file(GENERATE OUTPUT ${rc} CONTENT "${script}")
    if(I_PASS_THROUGH)
        add_pass_through_launcher(${name} ${rc})
    else()
        add_launcher_executable(${name} ${rc})
    endif()
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${files})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/images)
    if(I_DEPENDS)
        add_dependencies(${name} ${I_DEPENDS})
    endif()
endfunction()

# add_test_block(OUTPUT_VAR NAME stored|compressed [DAMAGE] INPUT [DEPENDS target...])
# A packed block made at build time by the native make-test-block tool.
function(add_test_block var name kind)
    cmake_parse_arguments(B "" "" "DEPENDS" ${ARGN})
    list(LENGTH B_UNPARSED_ARGUMENTS count)
    list(GET B_UNPARSED_ARGUMENTS -1 input)
    set(damage "")
    if(count EQUAL 2)
        list(GET B_UNPARSED_ARGUMENTS 0 damage)
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/blocks/${name}.block)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/blocks
        COMMAND ${TEST_BLOCK_TOOL} ${kind} ${damage} ${input} ${out}
        DEPENDS ${input} ${TEST_BLOCK_TOOL} ${B_DEPENDS}
        VERBATIM)
    set(${var} ${out} PARENT_SCOPE)
endfunction()

# add_packed_setup_image(NAME [PASS_THROUGH] [STUB target] ARGS setup-pack-build-arguments...
#                        [DEPENDS target...])
# A setup made the way users make one: the native setup-pack writes the payload into a copy of the
# launcher (with PASS_THROUGH, of the pass-through one; with STUB, of that launcher target). FILE
# arguments may hold generator expressions.
function(add_packed_setup_image name)
    cmake_parse_arguments(I "PASS_THROUGH" "STUB" "ARGS;DEPENDS" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/images/${name}.exe)
    set(stub launcher)
    if(I_PASS_THROUGH)
        set(stub launcher_pass_through)
        list(APPEND I_ARGS --pass-through)
    endif()
    if(I_STUB)
        set(stub ${I_STUB})
    endif()
    add_custom_command(OUTPUT ${out}
        COMMAND ${SETUP_PACK} build --stub $<TARGET_FILE:${stub}> ${I_ARGS} -o ${out}
        DEPENDS ${stub} ${SETUP_PACK} ${I_DEPENDS}
        VERBATIM)
    add_custom_target(${name} DEPENDS ${out})
endfunction()
