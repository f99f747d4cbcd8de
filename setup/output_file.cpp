#include "setup/output_file.h"

int CreateOutputFile(OutputFile* file, const char* path) {
    file->handle = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    return file->handle != INVALID_HANDLE_VALUE;
}

void WriteOutputFile(OutputFile* file, const void* bytes, u32 count) {
    DWORD written;
    WriteFile(file->handle, bytes, count, &written, 0);
}

void CloseOutputFile(OutputFile* file) {
    CloseHandle(file->handle);
}
