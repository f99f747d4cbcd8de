#pragma once
// Removing the work directory once the installer has ended.

// Works while the probe finds the installer file (a path inside workDirectory) with content: each
// pass deletes that file and, only once that worked, the whole tree of workDirectory (which ends in
// "\\"); a pause of one second follows every pass. While another process holds the installer file
// (has it open without letting it be deleted, or runs it), nothing else is touched and the pass is
// tried again; a file that stays for any other reason ends the loop after ten passes in a row, with
// the directory left as it is. When the installer file went but the directory did not, one more
// removal follows.
void CleanUpWorkDirectory(const char* workDirectory, const char* installer);
