#include "services/launcher.h"

#include "platform/program_directory.h"
#include "platform/text_buffer.h"

// The request is laid out for the 32-bit shell interface; a different size would mean the headers
// describe some other record than the one the shell reads.
#define SHELL_REQUEST_SIZE 60
static_assert(sizeof(SHELLEXECUTEINFOW) == SHELL_REQUEST_SIZE, "the shell request is 60 bytes");

// Room for the directory part of the file path, its trailing backslash and the terminating zero.
#define DERIVED_DIRECTORY_SIZE 512

static const wchar_t OPEN_VERB[] = L"Open";

// The file path up to and including its last backslash, unless that backslash is its first
// character. 0 when there is none, or when the part does not fit: a cut directory would name
// some other place, so then the program is better left to start in the current directory.
static int DeriveDirectory(const wchar_t* file, wchar_t directory[DERIVED_DIRECTORY_SIZE]) {
    for (u32 i = BufferTextLength(file); i-- > 1;) {
        if (file[i] != '\\') {
            continue;
        }
        if (i + 2 > DERIVED_DIRECTORY_SIZE) {
            return 0;
        }
        for (u32 k = 0; k <= i; k++) {
            directory[k] = file[k];
        }
        directory[i + 1] = 0;
        return 1;
    }
    return 0;
}

// A given working directory wins; else the file's own directory; else none (0), and the program
// inherits the current directory, which the launch makes the program directory.
static const wchar_t* ChooseDirectory(const wchar_t* file, const wchar_t* workingDirectory,
                                      wchar_t derived[DERIVED_DIRECTORY_SIZE]) {
    if (workingDirectory != 0 && workingDirectory[0] != 0) {
        return workingDirectory;
    }
    if (DeriveDirectory(file, derived)) {
        return derived;
    }
    return 0;
}

HANDLE LaunchProgram(const wchar_t* file, const wchar_t* parameters,
                     const wchar_t* workingDirectory, u32 flags) {
    if (file == 0) {
        return 0;
    }
    wchar_t derived[DERIVED_DIRECTORY_SIZE];
    SHELLEXECUTEINFOW request = {};
    request.cbSize = SHELL_REQUEST_SIZE;
    // Only the handle is asked for: the shell's own error reporting stays as it is.
    request.fMask = SEE_MASK_NOCLOSEPROCESS;
    request.lpVerb = OPEN_VERB;
    request.lpFile = file;
    request.lpParameters = parameters;
    request.lpDirectory = ChooseDirectory(file, workingDirectory, derived);
    request.nShow = (flags & LAUNCH_HIDDEN) ? SW_HIDE : SW_SHOWNORMAL;
    SetCurrentDirectoryW(ProgramDirectory());
    if (!ShellExecuteExW(&request)) {
        return 0;
    }
    if (request.hProcess == 0) {
        return LAUNCH_NO_PROCESS;
    }
    if (flags & LAUNCH_WAIT) {
        WaitForSingleObject(request.hProcess, INFINITE);
    }
    return request.hProcess;
}
