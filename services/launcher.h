#pragma once
// Starting a program, or opening any file, through the shell with the verb "Open".
#include "platform/types.h"
#include "platform/win32.h"

#define LAUNCH_WAIT 1u   // wait without time limit until the started process has ended
#define LAUNCH_HIDDEN 2u // start with the window hidden instead of shown normally

// What LaunchProgram hands back when the shell carried out the request without a new process.
#define LAUNCH_NO_PROCESS ((HANDLE)1)

// Starts file with parameters through the shell verb "Open", in workingDirectory; when that is
// absent or empty, in the file's own directory (up to its last backslash, unless that is the first
// character; at most 510 characters before it, a longer one is never cut and not passed), else in
// the inherited current directory. Makes the program directory current first (unless file is
// absent) and leaves it so. LAUNCH_WAIT waits without time limit for the started process. Returns
// 0 when nothing was started, LAUNCH_NO_PROCESS when the shell gave no process handle (never
// waited for), otherwise the open process handle, which the caller owns. No string is altered.
HANDLE LaunchProgram(const wchar_t* file, const wchar_t* parameters,
                     const wchar_t* workingDirectory, u32 flags);
