#pragma once
// The UTF-16 spelling of an 8-bit path, for the calls that take only wide text.
#include "platform/types.h"

// Writes path, read in the ANSI code page, to out (capacity characters, zero included). 0 when it
// is not valid text in that code page or does not fit; the error is then the system's last error.
int WidenPath(const char* path, wchar_t* out, u32 capacity);
