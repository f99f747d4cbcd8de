# Fuzz target of the PE resource reader (and of the writer on what it reads).

# The largest input the PE, setup file and branding fuzzers make: room for the scaled-up seeds
# below and for what mutation grows from them.
set(FUZZ_LARGEST_INPUT 262144)
add_fuzz_target(pe_reader_fuzz pe_reader_fuzz.cpp pe_lib OPTIONS -max_len=${FUZZ_LARGEST_INPUT})

# Seeds: a small written image committed beside this file, and the launcher stub of the cross
# build when there is one (the ExternalProject builds it first).
set(pe_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus/pe_reader_fuzz)
set(pe_stub ${CMAKE_BINARY_DIR}/win32/setup.exe)
add_custom_target(pe_reader_seed_corpus ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pe_seeds}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_CURRENT_SOURCE_DIR}/pe_reader_seed.exe ${pe_seeds}/written.exe
    COMMAND sh -c "[ ! -f '${pe_stub}' ] || cp '${pe_stub}' '${pe_seeds}/stub.exe'"
    COMMENT "Writing the seed corpus of the PE reader fuzzer"
    VERBATIM)
if(WITH_WIN32)
    add_dependencies(pe_reader_seed_corpus win32)
endif()

# Scaled-up seeds of the hostile shapes for the PE, setup file and branding fuzzers, made at build
# time (about 200 KB each), as those of the other areas are.
add_executable(make_hostile_seeds make_hostile_seeds.cpp
    ${PROJECT_SOURCE_DIR}/tests/pe/crafted_image.cpp ${PROJECT_SOURCE_DIR}/tests/pe/hostile_images.cpp)
target_link_libraries(make_hostile_seeds PRIVATE pe_lib)
target_compile_options(make_hostile_seeds PRIVATE -fno-sanitize=all)
target_link_options(make_hostile_seeds PRIVATE -fno-sanitize=all)
add_custom_target(hostile_seed_corpora ALL
    COMMAND make_hostile_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus
    COMMENT "Writing the scaled-up hostile seeds of the PE, setup file and branding fuzzers"
    VERBATIM)
