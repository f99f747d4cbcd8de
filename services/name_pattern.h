#pragma once
// The wildcard patterns of the platform's file search, matched against a name the caller already
// has: "*" stands for any run of characters, "?" for one, letter case does not matter, and a
// pattern that ends in ".*" also matches a name without a dot, so "*.*" matches every name.
#include "platform/types.h"

// 1 when the name of length characters (not zero-terminated) matches the zero-terminated pattern.
int NameMatchesPattern(const wchar_t* name, u32 length, const wchar_t* pattern);
