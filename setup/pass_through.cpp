#include "setup/pass_through.h"

#include "platform/command_tail.h"
#include "platform/win32.h"
#include "services/process_start.h"
#include "services/size_probe.h"

// HRESULT_FROM_WIN32: the facility of Win32 errors with the failure bit.
#define WIN32_FAILURE_CODE 0x80070000u

u32 FailedRunExitCode(u32 error) {
    // A step that failed without saying why must still not look like a success.
    if (error == 0) {
        error = ERROR_GEN_FAILURE;
    }
    return WIN32_FAILURE_CODE | (error & 0xFFFFu);
}

// What is wrong with the installer file before anything is started; 0 when it has content. A
// damaged block leaves the file empty, which the system would only call no program at all.
static u32 InstallerFileFault(const wchar_t* installer) {
    i32 size = ProbeFileSize(installer);
    if (size == PROBE_NOTHING) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (size == 0) {
        return ERROR_FILE_CORRUPT;
    }
    return 0;
}

// The exit code of an installer that ran; the handle is closed.
static u32 EndedInstallerExitCode(HANDLE installer) {
    DWORD exitCode;
    u32 result =
        GetExitCodeProcess(installer, &exitCode) ? exitCode : FailedRunExitCode(GetLastError());
    CloseHandle(installer);
    return result;
}

u32 RunInstallerPassingThrough(const wchar_t* installer, const wchar_t* workDirectory) {
    u32 fault = InstallerFileFault(installer);
    if (fault != 0) {
        return FailedRunExitCode(fault);
    }
    u32 error = 0;
    HANDLE started =
        StartProgramAndWait(installer, CommandLineTail(GetCommandLineW()), workDirectory, &error);
    if (started == 0) {
        return FailedRunExitCode(error);
    }
    if (started == START_NO_PROCESS) {
        return FailedRunExitCode(ERROR_INVALID_HANDLE);
    }
    return EndedInstallerExitCode(started);
}
