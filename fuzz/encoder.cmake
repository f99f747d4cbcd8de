# Fuzz target of the builder's encoder: any input, at any level, must come back from the
# launcher's decoder unchanged. The encoder's sources are compiled once more with coverage, so that
# libFuzzer steers by the paths through the parsers and the planner.
if(TARGET encoder_lib)
    get_target_property(encoder_sources encoder_lib SOURCES)
    get_target_property(encoder_dir encoder_lib SOURCE_DIR)
    list(TRANSFORM encoder_sources PREPEND ${encoder_dir}/)
    add_library(encoder_fuzz_lib STATIC ${encoder_sources})
    target_compile_options(encoder_fuzz_lib PRIVATE -fsanitize=fuzzer-no-link)
    find_package(Threads REQUIRED)
    target_link_libraries(encoder_fuzz_lib PUBLIC pack_fuzz_lib Threads::Threads)
    add_fuzz_target(encode_stream_fuzz encode_stream_fuzz.cpp encoder_fuzz_lib)
endif()
