#pragma once
// The directory of the launcher's own executable, with its trailing backslash. Recorded once at
// start-up by the run sequence and only read afterwards; one thread runs the whole program, so the
// process-wide copy needs no guard.

// Buffer for the executable's own path, in characters, and for its 8-bit spelling, in bytes.
#define MODULE_PATH_SIZE 500

// The full path of the running executable, in the form PreferredSpelling (short_path.h) gives:
// its exact 8-bit spelling, long or short, where one exists, else the path as it stands; "" when
// none fits, since a cut or misspelt path would name some other directory.
void QueryModulePath(wchar_t modulePath[MODULE_PATH_SIZE]);

// Keeps modulePath up to and including its last backslash; a path without one gives "".
void RecordProgramDirectory(const wchar_t* modulePath);

const wchar_t* ProgramDirectory();
