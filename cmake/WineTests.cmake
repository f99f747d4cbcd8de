# Win32 test programs run under Wine through CTest's cross-compiling emulator (scripts/wine-run).
# The prefix is made once per test run by scripts/wine-prefix.sh, before ctest starts.
set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix the Win32 tests run in")

# to_wine_path(VAR PATH): the Windows name of a Linux path, as Wine shows it under drive Z:.
function(to_wine_path var path)
    string(REPLACE "/" "\\" windows "${path}")
    set(${var} "Z:${windows}" PARENT_SCOPE)
endfunction()

# add_wine_test(NAME SOURCES ... [LIBS ...] [ENVIRONMENT VAR=VALUE ...] [TIMEOUT s] [SHARDS n])
# One GoogleTest program, one CTest test; with SHARDS, n tests NAME.1 ... NAME.n, each running every
# n-th of the program's cases (GoogleTest's own sharding), so that cases that mostly wait on
# Wine's clock wait side by side. NAME_TESTS names the CTest tests in the caller's scope.
function(add_wine_test name)
    cmake_parse_arguments(T "" "TIMEOUT;SHARDS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(environment "WINEPREFIX=${WINE_PREFIX_DIR};WINEDEBUG=-all;${T_ENVIRONMENT}")
    if(T_SHARDS)
        set(tests)
        foreach(shard RANGE 1 ${T_SHARDS})
            add_test(NAME ${name}.${shard} COMMAND ${name})
            math(EXPR index "${shard} - 1")
            set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
                "${environment};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
            list(APPEND tests ${name}.${shard})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
        set(tests ${name})
    endif()
    # A program that dies under Wine can still end with code 0, so a pass needs GoogleTest's own
    # closing line as well.
    set_tests_properties(${tests} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
    set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()
