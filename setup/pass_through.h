#pragma once
// The installer's start in the pass-through launcher: the setup's own command line after its
// program name goes to the installer unchanged, and the setup ends with the installer's exit code.
// Chosen when the launcher is compiled (LAUNCHER_PASS_THROUGH 1); the default launcher hands on
// nothing and ends with 0.
#include "platform/types.h"

#ifndef LAUNCHER_PASS_THROUGH
#define LAUNCHER_PASS_THROUGH 0
#endif

// The exit code of a pass-through run in which no installer ran, for the Win32 error of the step
// that stopped it: 0x80070000 + the error, as deployment tools show it, and never 0.
u32 FailedRunExitCode(u32 error);

// Starts installer (its path in the work directory, which is its working directory) with the tail
// of this process's command line, waits for it, and returns the exit code it ended with, all 32
// bits of it. When it did not run, the failure code of: ERROR_FILE_NOT_FOUND for a missing
// installer file, ERROR_FILE_CORRUPT for an empty one (its block was damaged), the start's own
// error (a command line that cannot be passed whole, a file that is no program, a declined
// elevation), or ERROR_INVALID_HANDLE when the shell ran it without a process to wait for.
u32 RunInstallerPassingThrough(const wchar_t* installer, const wchar_t* workDirectory);
