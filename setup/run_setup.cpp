#include "setup/run_setup.h"

#include "pack/crc32.h"
#include "pack/payload_names.h"
#include "platform/dll_search.h"
#include "platform/program_directory.h"
#include "platform/text.h"
#include "platform/win32.h"
#include "services/launcher.h"
#include "setup/extraction.h"
#include "setup/pass_through.h"
#include "setup/work_cleanup.h"
#include "setup/work_directory.h"

// The run holds its paths in the wide form, which every call it makes takes; where the temporary
// path has an 8-bit spelling, that spelling is what the wide form holds (work_directory.h).

// The installer is written, and probed for by the clean-up, under its file's own name. It is
// started as "install.exe", the name installers made for this launcher are started by and see as
// their own; file names on Windows ignore letter case, so both name the one file.
static constexpr char INSTALLER_TO_START[] = "install.exe";
static constexpr char INSTALLER_TO_PROBE[] = "Install.exe";
// A program started from the uninstaller needs the rest of the payload as much as the installer.
static constexpr const char* UNINSTALLER_TO_HOLD = NAMED_PAYLOAD[UNINSTALLER_PAYLOAD_ROW].fileName;

// The work directory leaves room for names of WORK_FILE_NAME_LIMIT characters and no longer, and
// the names are taken into wide paths character by character, which only ASCII allows.
static constexpr int FitsWorkDirectory(const char* name) {
    u32 length = 0;
    for (; name[length] != 0; length++) {
        if ((u8)name[length] > 0x7F) {
            return 0;
        }
    }
    return length <= WORK_FILE_NAME_LIMIT;
}

static constexpr int EveryNameFitsWorkDirectory() {
    for (const PayloadName& row : NAMED_PAYLOAD) {
        if (!FitsWorkDirectory(row.fileName)) {
            return 0;
        }
    }
    return FitsWorkDirectory(INSTALLER_TO_START) && FitsWorkDirectory(INSTALLER_TO_PROBE) &&
           DECIMAL_TEXT_SIZE - 1 <= WORK_FILE_NAME_LIMIT;
}
static_assert(EveryNameFitsWorkDirectory(), "a name of the run is longer than the room left");

static void StartUp() {
    wchar_t modulePath[MODULE_PATH_SIZE];
    QueryModulePath(modulePath);
    RecordProgramDirectory(modulePath);
    InitCrc32Table();
}

static void ExtractNamedPayload(const wchar_t* workDirectory) {
    wchar_t path[WORK_FILE_PATH_SIZE];
    for (const PayloadName& row : NAMED_PAYLOAD) {
        if (WorkFilePath(path, workDirectory, row.fileName)) {
            ExtractPackedResource(path, row.resourceName);
        }
    }
}

// "Pack1", "Pack2", ... (number in upper-case hex) become "1", "2", ... (in decimal) until the
// first number without a resource.
static void ExtractNumberedPayload(const wchar_t* workDirectory) {
    wchar_t path[WORK_FILE_PATH_SIZE];
    char resourceName[sizeof NUMBERED_PREFIX + HEX_TEXT_SIZE];
    char hex[HEX_TEXT_SIZE];
    char decimal[DECIMAL_TEXT_SIZE];
    for (i32 number = FIRST_PACK_NUMBER;; number++) {
        FormatHex((u32)number, hex);
        FormatDecimal(number, decimal);
        TextCopy(resourceName, sizeof resourceName, NUMBERED_PREFIX);
        TextAppend(resourceName, sizeof resourceName, hex);
        if (!WorkFilePath(path, workDirectory, decimal)) {
            return;
        }
        if (!ExtractVerbatimResource(path, resourceName)) {
            return;
        }
    }
}

// The code the setup ends with when no installer ran: 0 from the default launcher, whatever
// happened, as the setups built on it rely on; the reason from the pass-through one.
static u32 NoInstallerExitCode(u32 error) {
    if constexpr (LAUNCHER_PASS_THROUGH) {
        return FailedRunExitCode(error);
    }
    return 0;
}

// Returns the code the setup ends with. The default launcher reads the installer's exit code and
// does not use it. An installer that exits with STILL_ACTIVE (259) looks like a running one to the
// query, so the poll also ends once the handle is signalled.
static u32 RunInstaller(const wchar_t* workDirectory) {
    wchar_t path[WORK_FILE_PATH_SIZE];
    if (!WorkFilePath(path, workDirectory, INSTALLER_TO_START)) {
        return NoInstallerExitCode(ERROR_FILENAME_EXCED_RANGE);
    }
    if constexpr (LAUNCHER_PASS_THROUGH) {
        return RunInstallerPassingThrough(path, workDirectory);
    }
    HANDLE installer = LaunchProgram(path, L"", workDirectory, LAUNCH_WAIT);
    if (installer == 0) {
        return 0;
    }
    DWORD exitCode;
    while (GetExitCodeProcess(installer, &exitCode) && exitCode == STILL_ACTIVE) {
        if (WaitForSingleObject(installer, 0) == WAIT_OBJECT_0) {
            break;
        }
    }
    // Kept open, the handle would keep the ended process, and with it its image, for the whole
    // clean-up.
    if (installer != LAUNCH_NO_PROCESS) {
        CloseHandle(installer);
    }
    return 0;
}

extern "C" void RunSetup() {
    wchar_t workDirectory[WORK_DIRECTORY_SIZE];
    u32 exitCode = NoInstallerExitCode(ERROR_PATH_NOT_FOUND);
    FileIdentity workIdentity;
    RestrictDllSearchPath();
    StartUp();
    CreateWorkDirectory(workDirectory, &workIdentity);
    // Without a directory of its own every path would be a bare name in whatever directory is
    // current, so the run writes, starts and removes nothing.
    if (workDirectory[0] != 0) {
        ExtractNamedPayload(workDirectory);
        ExtractNumberedPayload(workDirectory);
        exitCode = RunInstaller(workDirectory);
        CleanUpWorkDirectory(workDirectory, INSTALLER_TO_PROBE, UNINSTALLER_TO_HOLD, &workIdentity);
    }
    ExitProcess(exitCode);
}
