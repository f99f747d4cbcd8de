#pragma once
// Removing the work directory once the installer has ended.
#include "platform/file_handle.h"

// Works only when the probe finds the installer file (named by its bare ASCII name inside
// workDirectory, as is the uninstaller) with content.
// Each pass deletes that file, then (once it has gone) the uninstaller file (when given; one that
// is absent counts as gone) and, only once both have gone, the whole tree of workDirectory (which
// ends in "\\"); a pause of one second follows every pass. While another process holds either file
// (has it open without letting it be deleted, runs it, or still holds it after its deletion, its
// name "delete pending"), nothing else is touched and the pass is tried again. Once both have gone,
// a pass takes something when it deletes either file, finds a name of theirs that it deleted gone
// at last, or leaves fewer entries below workDirectory than any pass before (a name it deleted that
// the system still lists counts as gone). Ten passes in a row that neither wait for a held file nor
// take anything (a file or tree that stays for any other reason) end the loop, with the directory
// left as it is; sixty such passes when everything below workDirectory has gone and only the
// directory itself stays (another process has it as its current directory). A tree holds only so
// many entries, so every clean-up ends unless one of the two files stays held. An installer file
// that went by other hands before the clean-up deleted it ends the loop at once. When identity is
// given, a work directory that is no longer that directory (replaced, or a link put in its place)
// ends the clean-up with nothing changed.
void CleanUpWorkDirectory(const wchar_t* workDirectory, const char* installer,
                          const char* uninstaller = 0, const FileIdentity* identity = 0);
