# Fuzz target of setup-pack's verify and extract on whole setup files: the commands themselves
# (the tool without its main). The memory limits make any allocation beyond the documented bound
# (one block's unpacked size, at most 1792 MiB, and a few times the file) a fault the fuzzer
# reports.
add_fuzz_target(setup_file_fuzz setup_file_fuzz.cpp setup_pack_lib
    OPTIONS -malloc_limit_mb=2100 -rss_limit_mb=2560 -max_len=${FUZZ_LARGEST_INPUT})

# Seed: a small setup written by setup-pack from the cross build's launcher.
set(setup_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus/setup_file_fuzz)
set(setup_stub ${CMAKE_BINARY_DIR}/win32/setup.exe)
add_custom_target(setup_file_seed_corpus ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${setup_seeds}
    COMMAND sh -c "[ ! -f '${setup_stub}' ] || '$<TARGET_FILE:setup-pack>' build --stub '${setup_stub}' --install '${CMAKE_CURRENT_SOURCE_DIR}/setup_file_fuzz.cpp' --settings '${CMAKE_CURRENT_SOURCE_DIR}/cli.cmake' --pack '${CMAKE_CURRENT_SOURCE_DIR}/pe.cmake' -o '${setup_seeds}/small.exe' >/dev/null"
    COMMENT "Writing the seed corpus of the setup file fuzzer"
    VERBATIM)
add_dependencies(setup_file_seed_corpus setup-pack)
if(WITH_WIN32)
    add_dependencies(setup_file_seed_corpus win32)
endif()

add_fuzz_target(stream_extent_fuzz stream_extent_fuzz.cpp setup_pack_lib)
# Seeds: the encoded streams of the decoder's fuzzer, each behind a capacity of its declared size.
if(TARGET pack_seed_corpus)
    set(extent_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus/stream_extent_fuzz)
    add_custom_target(stream_extent_seed_corpus ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${extent_seeds}
        COMMAND sh -c "for f in '${CMAKE_CURRENT_BINARY_DIR}'/corpus/decode_stream_fuzz/*; do { dd if=\"$f\" bs=1 skip=2 count=4 status=none; cat \"$f\"; } > '${extent_seeds}'/\"$(basename \"$f\")\"; done"
        COMMENT "Writing the seed corpus of the stream extent fuzzer"
        VERBATIM)
    add_dependencies(stream_extent_seed_corpus pack_seed_corpus)
endif()
