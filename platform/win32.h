#pragma once
// The one include of the Windows headers. Everything that calls the operating system reaches it
// through this file, so the rest of the code stays buildable without them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The shell header builds on the types of the one above.
#include <shellapi.h>
