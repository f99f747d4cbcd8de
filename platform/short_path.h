#pragma once
// The 8-bit name of a path that the system also knows in UTF-16: its short (8.3) form, spelled in
// the ANSI code page. Reached for when the 8-bit query of a path gives one that the 8-bit file
// calls cannot use: a character the code page lacks came back as '?', or the path is too long.
#include "platform/types.h"
#include "platform/win32.h"

// Room for a path in its UTF-16 form, well beyond what the 8-bit calls take, so that a long path
// can still yield a short form that fits them.
#define WIDE_PATH_SIZE 1024

// Writes the short form of widePath to path (capacity bytes, terminator included). 1 when the
// system gives a short form, every character of it has an exact 8-bit spelling (no best-fit
// stand-in, no default character) and it fits; otherwise 0, and path is "".
int ShortAnsiPath(const WCHAR* widePath, char* path, u32 capacity);
