#pragma once
// Starting a program with a command line of any length and character, and waiting for it to end.
#include "platform/types.h"
#include "platform/win32.h"

// The longest command line the system passes to a new process, its terminating zero included.
#define COMMAND_LINE_SIZE 32767

// What StartProgramAndWait hands back when the shell carried out the request without a process.
#define START_NO_PROCESS ((HANDLE)1)

// Starts program (a full path) with the command line "program" followed by a space and tail
// (nothing after the name when tail is empty), in workingDirectory, and waits without time limit
// until it has ended. A program whose manifest asks for more rights than this process has is
// started through the shell instead, which asks for them, with the shell's own error dialogs
// suppressed so that nobody needs to be there. Returns the open process handle, which the caller
// owns; START_NO_PROCESS when the shell gave none (nothing is waited for); 0 when nothing was
// started, and then *error holds the reason: the system's error, or ERROR_FILENAME_EXCED_RANGE for
// a command line that cannot be passed whole (it is never cut). Not reentrant: the command line is
// built in one process-wide buffer.
HANDLE StartProgramAndWait(const wchar_t* program, const wchar_t* tail,
                           const wchar_t* workingDirectory, u32* error);
