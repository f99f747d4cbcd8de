# Fuzz target of the branding readers: icon files, group icons, version blocks and manifests, all
# of which setup-pack reads from files it is given or from setups built elsewhere.
add_fuzz_target(brand_reader_fuzz brand_reader_fuzz.cpp brand_lib
    OPTIONS -max_len=${FUZZ_LARGEST_INPUT})

set(brand_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus/brand_reader_fuzz)
set(brand_resources ${PROJECT_SOURCE_DIR}/setup/resources)
add_custom_target(brand_reader_seed_corpus ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${brand_seeds}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${brand_resources}/launcher.manifest
            ${brand_resources}/launcher.ico ${brand_seeds}
    COMMENT "Writing the seed corpus of the branding reader fuzzer"
    VERBATIM)
