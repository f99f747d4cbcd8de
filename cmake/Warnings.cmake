# The warnings of every build of this tree, native, Win32 and the Windows tool, all of them errors.
# Included after the third-party sources are added, so that only this tree's own code is held to
# them.
add_compile_options(-Wall -Wextra -Wshadow -Wcast-qual -Wundef -Werror)
# GCC 12 at -O3 reports a false -Wrestrict overlap inside std::string's operator+ (GCC bug 105329);
# it names no fault in the code, so that one check is off for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
