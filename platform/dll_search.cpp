#include "platform/dll_search.h"

#include "platform/win32.h"

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD);

void RestrictDllSearchPath() {
    // Older systems lack SetDefaultDllDirectories; it is looked up so that the launcher still
    // starts there, and the weaker SetDllDirectoryA("") at least drops the current directory.
    FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    SetDefaultDllDirectoriesProc restrict = (SetDefaultDllDirectoriesProc)(void (*)(void))found;
    if (restrict != 0 && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }
    SetDllDirectoryA("");
}
