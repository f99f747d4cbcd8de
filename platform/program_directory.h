#pragma once
// The directory of the launcher's own executable, with its trailing backslash. Recorded once at
// start-up by the run sequence and only read afterwards; one thread runs the whole program, so the
// process-wide copy needs no guard.

// Buffer for the executable's own path, as the module-name query fills it.
#define MODULE_PATH_SIZE 500

// The full path of the running executable in an 8-bit form that names it: its long form where
// that spells it exactly, else its short form; "" when neither does or fits, since a cut or
// misspelt path would name some other directory.
void QueryModulePath(char modulePath[MODULE_PATH_SIZE]);

// Keeps modulePath up to and including its last backslash; a path without one gives "".
void RecordProgramDirectory(const char* modulePath);

const char* ProgramDirectory();
