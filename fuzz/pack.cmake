# Fuzz targets of the packed data.
# The decoder is held against a plain bit-at-a-time one, which needs no coverage of its own.
add_library(reference_decoder STATIC reference_decoder.cpp)
target_link_libraries(reference_decoder PUBLIC platform_lib)
add_fuzz_target(decode_stream_fuzz decode_stream_fuzz.cpp pack_lib reference_decoder)
add_fuzz_target(unpack_block_fuzz unpack_block_fuzz.cpp pack_lib)

# Seeds made by the builder's encoder, so that the fuzzers start from well-formed streams and
# blocks; rebuilt whenever the tool (and so the encoder) changes.
if(TARGET encoder_lib)
    add_executable(make_seed_corpus make_seed_corpus.cpp)
    target_link_libraries(make_seed_corpus PRIVATE encoder_lib pack_lib)
    set(pack_corpus_stamp ${CMAKE_CURRENT_BINARY_DIR}/pack_corpus.stamp)
    add_custom_command(OUTPUT ${pack_corpus_stamp}
        COMMAND make_seed_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus
        COMMAND ${CMAKE_COMMAND} -E touch ${pack_corpus_stamp}
        DEPENDS make_seed_corpus
        COMMENT "Writing the seed corpora of the pack fuzzers")
    add_custom_target(pack_seed_corpus ALL DEPENDS ${pack_corpus_stamp})
endif()
