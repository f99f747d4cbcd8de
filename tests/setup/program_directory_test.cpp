// The program directory as start-up records it, for an executable started from a directory whose
// name the ANSI code page can spell and from one whose name it cannot: then the short form of the
// same directory, never a path with '?' in it.
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[1024];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, 1024);
    return length == 0 || length >= 1024 ? L"" : std::wstring(buffer, length);
}

struct Recorded {
    std::string modulePath;
    std::string programDirectory;
};

// Copies the probe into directory, runs it there and reads what it recorded.
Recorded RunProbeFrom(const std::wstring& directory) {
    std::wstring probe = directory + L"\\module_path_probe.exe";
    EXPECT_TRUE(
        CopyFileW(Wide(ModuleDirectory() + "module_path_probe.exe").c_str(), probe.c_str(), FALSE));
    std::wstring output = directory + L"\\recorded.txt";
    std::wstring command = L"\"" + probe + L"\" \"" + output + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    Recorded recorded;
    if (!CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "the probe could not be started";
        return recorded;
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream in(output.c_str());
    std::getline(in, recorded.modulePath);
    std::getline(in, recorded.programDirectory);
    return recorded;
}

struct DirectoryCase {
    const char* label;
    const wchar_t* name;
    bool shortForm; // the directory can only be named by its short form
};

class ProgramDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ProgramDirectory, IsANameOfTheExecutablesOwnDirectory) {
    const DirectoryCase& c = GetParam();
    std::string scratch = FreshDirectory(Scratch(), c.label);
    std::wstring directory = Wide(scratch) + c.name;
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    auto spelled = [&](const std::wstring& path) {
        return Narrow(c.shortForm ? ShortForm(path) : path);
    };
    std::string expected = spelled(directory) + "\\";

    Recorded recorded = RunProbeFrom(directory);
    EXPECT_EQ(recorded.modulePath.find('?'), std::string::npos) << recorded.modulePath;
    EXPECT_EQ(lstrcmpiA(recorded.programDirectory.c_str(), expected.c_str()), 0)
        << recorded.programDirectory << " is not " << expected;
    std::string module = spelled(directory + L"\\module_path_probe.exe");
    EXPECT_EQ(lstrcmpiA(recorded.modulePath.c_str(), module.c_str()), 0)
        << recorded.modulePath << " is not " << module;
    // The recorded directory is one the 8-bit calls can enter.
    EXPECT_TRUE(SetCurrentDirectoryA(recorded.programDirectory.c_str()));
    SetCurrentDirectoryA(ModuleDirectory().c_str());
    RemoveTree(scratch);
}

INSTANTIATE_TEST_SUITE_P(Directories, ProgramDirectory,
                         ::testing::Values(DirectoryCase{"plain", L"plain", false},
                                           DirectoryCase{"non-ansi", L"\x65E5\x672C-\x0444", true},
                                           // The 8-bit query spells it "Lprog", with no '?'.
                                           DirectoryCase{"best-fit", L"\x0141prog", true}),
                         [](const auto& paramInfo) {
                             std::string name = paramInfo.param.label;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
