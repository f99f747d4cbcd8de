#include "setup/output_file.h"

int CreateOutputFile(OutputFile* file, const wchar_t* path) {
    file->handle = CreateFileW(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    return file->handle != INVALID_HANDLE_VALUE;
}

// A file that arrived only in part (a full disk, a failing device) must not pass for whole: it is
// cut back to nothing, the one sign the installer gets for every file that could not be delivered.
// The flush makes a failure that shows only when the system writes its cache back (a network
// share, a full disk behind a cache) show here, while the file can still be emptied.
void WriteOutputFile(OutputFile* file, const void* bytes, u32 count) {
    DWORD written = 0;
    if (WriteFile(file->handle, bytes, count, &written, 0) && written == count &&
        FlushFileBuffers(file->handle)) {
        return;
    }
    SetFilePointer(file->handle, 0, 0, FILE_BEGIN);
    SetEndOfFile(file->handle);
}

void CloseOutputFile(OutputFile* file) {
    CloseHandle(file->handle);
}
