#include "services/process_start.h"

#include "platform/text_buffer.h"

// The system's error for a program whose manifest asks for more rights than the caller has; the
// cross compiler's headers do not name it.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740
#endif

static_assert(sizeof(SHELLEXECUTEINFOW) == 60, "the wide shell request is 60 bytes");

static const wchar_t OPEN_VERB[] = L"open";
static const wchar_t QUOTE[] = L"\"";
static const wchar_t SPACE[] = L" ";

// The command line is too large for the stack of a program without a runtime to probe it, and
// only the one thread of the launcher ever builds one, once.
static wchar_t g_commandLine[COMMAND_LINE_SIZE];

// "program" tail; 0 when it does not fit whole.
static int BuildCommandLine(const wchar_t* program, const wchar_t* tail) {
    g_commandLine[0] = 0;
    return BufferTextAppend(g_commandLine, COMMAND_LINE_SIZE, QUOTE) &&
           BufferTextAppend(g_commandLine, COMMAND_LINE_SIZE, program) &&
           BufferTextAppend(g_commandLine, COMMAND_LINE_SIZE, QUOTE) &&
           (tail[0] == 0 || (BufferTextAppend(g_commandLine, COMMAND_LINE_SIZE, SPACE) &&
                             BufferTextAppend(g_commandLine, COMMAND_LINE_SIZE, tail)));
}

static HANDLE CreateAndWait(const wchar_t* program, const wchar_t* workingDirectory) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, g_commandLine, 0, 0, FALSE, 0, 0, workingDirectory, &startup,
                        &process)) {
        return 0;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    return process.hProcess;
}

// Only the shell asks the user for raised rights. Its own dialogs would wait for a person, who in
// an unattended run is not there, so it reports through the error instead.
static HANDLE ShellStartAndWait(const wchar_t* program, const wchar_t* tail,
                                const wchar_t* workingDirectory) {
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = OPEN_VERB;
    request.lpFile = program;
    request.lpParameters = tail;
    request.lpDirectory = workingDirectory;
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request)) {
        return 0;
    }
    if (request.hProcess == 0) {
        return START_NO_PROCESS;
    }
    WaitForSingleObject(request.hProcess, INFINITE);
    return request.hProcess;
}

HANDLE StartProgramAndWait(const wchar_t* program, const wchar_t* tail,
                           const wchar_t* workingDirectory, u32* error) {
    if (!BuildCommandLine(program, tail)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return 0;
    }
    HANDLE process = CreateAndWait(program, workingDirectory);
    if (process == 0 && GetLastError() == ERROR_ELEVATION_REQUIRED) {
        process = ShellStartAndWait(program, tail, workingDirectory);
    }
    if (process == 0) {
        *error = GetLastError();
    }
    return process;
}
