# Fuzz target of the builder's encoder: any input, at any level, must come back from the
# launcher's decoder unchanged. libFuzzer steers by the paths through the parsers and the planner,
# so the target has an instrumented copy of the encoder to itself: with the coverage hooks on its
# comparisons the encoder takes three times as long, and the tests and the tool spend most of their
# time in it.
if(TARGET encoder_lib)
    find_package(Threads REQUIRED)
    get_target_property(encoder_sources encoder_lib SOURCES)
    get_target_property(encoder_dir encoder_lib SOURCE_DIR)
    list(TRANSFORM encoder_sources PREPEND ${encoder_dir}/)
    add_library(encoder_fuzz_lib STATIC ${encoder_sources})
    target_compile_options(encoder_fuzz_lib PRIVATE -fsanitize=fuzzer-no-link)
    target_link_libraries(encoder_fuzz_lib PUBLIC bytes_lib pack_lib Threads::Threads)
    add_fuzz_target(encode_stream_fuzz encode_stream_fuzz.cpp encoder_fuzz_lib)
endif()
