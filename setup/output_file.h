#pragma once
// One file opened for writing, replaced if it exists, shared with nobody while open.
#include "platform/types.h"
#include "platform/win32.h"

struct OutputFile {
    HANDLE handle;
};

// 1 when the file at path is open for writing, 0 otherwise.
int CreateOutputFile(OutputFile* file, const wchar_t* path);

// One write of count bytes at the current position, flushed to the device. A write or flush that
// fails, or a write that comes out short, leaves the file empty; the outcome is not reported.
void WriteOutputFile(OutputFile* file, const void* bytes, u32 count);

void CloseOutputFile(OutputFile* file);
