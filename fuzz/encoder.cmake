# Fuzz target of the builder's encoder: any input, at any level, must come back from the
# launcher's decoder unchanged. libFuzzer steers by the paths through the parsers and the planner.
if(TARGET encoder_lib)
    find_package(Threads REQUIRED)
    add_instrumented_copy(encoder_fuzz_lib encoder_lib pack_fuzz_lib Threads::Threads)
    add_fuzz_target(encode_stream_fuzz encode_stream_fuzz.cpp encoder_fuzz_lib)
endif()
