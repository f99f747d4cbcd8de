// LaunchProgram against real processes: launch_probe reports the directory it was started in, its
// command line and the show state it was asked for.
#include "platform/program_directory.h"
#include "services/launcher.h"
#include "tests/support/scratch.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// Starts copies of the probe through LaunchProgram and compares what the child reports with what
// was asked. SetUp places the copies, names the report file in the environment, records home as
// the program directory and makes scratch current; Launch then starts a copy, and Finish waits for
// it before reading the report. Because scratch, home, bin and other are different directories,
// the reported one tells which rule chose it, and the test's own current directory tells whether
// LaunchProgram changed it. Tables cover directories and show states; single tests cover waiting,
// exit codes and launches that start nothing.
const char PROBE_NAME[] = "launch_probe.exe";
const char REPORT_VARIABLE[] = "SERVICES_LAUNCH_REPORT";
// Outside the scratch tree on drive Z:, so that what a child inherits can be told from what was
// passed, and on drive C: so that a path that starts with a backslash names something there.
const char PROGRAM_DIRECTORY[] = "C:\\services-launcher-home\\";
const char ROOT_PROBE[] = "C:\\services-launcher-probe.exe";
const char PARAMETERS[] = "alpha beta";
const DWORD CHILD_TIMEOUT_MS = 30000;
// The area for a derived directory: at most 510 characters before its backslash.
const size_t DERIVED_DIRECTORY_LIMIT = 511;

struct Report {
    std::string directory;
    std::string command;
    std::string show;
};

// Splits each line at its first '=', so "command=a=b" gives "a=b" under "command". A key the
// report lacks comes back as an empty string, because the map creates it on lookup; nullopt means
// the file itself could not be read.
std::optional<Report> ReadReport(const std::string& path) {
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return Report{values["directory"], values["command"], values["show"]};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test must come first, or the subtraction would wrap round for a tail longer than
    // the text.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// LaunchProgram with the test's 8-bit strings in their wide form; a null one stays absent.
HANDLE Launch(const char* file, const char* parameters, const char* working, u32 flags) {
    std::wstring wideFile = file ? Wide(file) : L"";
    std::wstring wideParameters = parameters ? Wide(parameters) : L"";
    std::wstring wideWorking = working ? Wide(working) : L"";
    // The pointers are chosen by the narrow arguments, because null and "" both give an empty wide
    // string and must still reach LaunchProgram as different things.
    return LaunchProgram(file ? wideFile.c_str() : nullptr,
                         parameters ? wideParameters.c_str() : nullptr,
                         working ? wideWorking.c_str() : nullptr, flags);
}

// True only for a handle that can be waited on and closed; 0 and LAUNCH_NO_PROCESS are both
// results without one.
bool IsProcess(HANDLE handle) {
    return handle != 0 && handle != LAUNCH_NO_PROCESS;
}

class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string probe = ModuleDirectory() + PROBE_NAME;
        ASSERT_TRUE(MakeDirectory(bin()));
        ASSERT_TRUE(MakeDirectory(other()));
        // One copy for each way of naming the program: by its full path in bin, by its bare name
        // in home, and at the root of C:.
        ASSERT_TRUE(CopyFileA(probe.c_str(), (bin() + PROBE_NAME).c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(probe.c_str(), (home.path() + PROBE_NAME).c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(probe.c_str(), rootProbe.path().c_str(), FALSE));
        // A child gets its copy of the environment when it starts, so this must precede the
        // launch.
        ASSERT_TRUE(SetEnvironmentVariableA(REPORT_VARIABLE, report().c_str()));
        RecordProgramDirectory(Wide(home.path()).c_str());
        ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));
    }

    // The removal of a scratch directory fails while it is the current one.
    void TearDown() override { SetCurrentDirectoryA(ModuleDirectory().c_str()); }

    std::string bin() const { return scratch.path() + "bin\\"; }
    std::string other() const { return scratch.path() + "other\\"; }
    std::string report() const { return scratch.path() + "report.txt"; }

    // Waits for the child, closes its handle and reads what it reported.
    std::optional<Report> Finish(HANDLE process) {
        // An expectation rather than an assertion, so that the handle is closed even after a
        // timeout. The report is read only after the wait, as until the child ends it may be
        // absent or half written.
        EXPECT_EQ(WaitForSingleObject(process, CHILD_TIMEOUT_MS), WAIT_OBJECT_0);
        CloseHandle(process);
        return ReadReport(report());
    }

    ScratchDirectory scratch{ModuleDirectory() + "scratch-launcher\\"};
    ScratchDirectory home{PROGRAM_DIRECTORY};
    ScratchFile rootProbe{ROOT_PROBE};
};

// ---- Which directory the program starts in ----

enum class Working { Absent, Empty, Other };

// The paths of one test, handed to the case table's functions: the table is built before a fixture
// exists, so it cannot hold these paths itself.
struct Layout {
    std::string bin, other, home;
};

struct DirectoryCase {
    const char* name;
    std::string (*file)(const Layout&);
    Working working;
    std::string (*expected)(const Layout&);
};

// The probe in bin, named through a directory part of exactly length characters (backslash
// included) made of "." and ".." steps, so that it still names bin.
std::string ProbeThroughDirectoryOfLength(const Layout& layout, size_t length) {
    std::string directory = layout.bin;
    // Each ".\" adds two characters, so an odd gap first takes the seven of "..\bin\". With a bin
    // path of 40 characters and a length of 511, the gap of 471 becomes 464, which 232 steps fill.
    // The length must leave room for these seven, as a path already too long is not shortened.
    if ((length - directory.size()) % 2 != 0) {
        directory += "..\\bin\\";
    }
    while (directory.size() < length) {
        directory += ".\\";
    }
    return directory + PROBE_NAME;
}

std::string ProbeInBin(const Layout& layout) {
    return layout.bin + PROBE_NAME;
}
std::string Bin(const Layout& layout) {
    return layout.bin;
}
std::string Home(const Layout& layout) {
    return layout.home;
}

// Each case pairs a way of naming the probe with the directory its child should report. The name
// that starts with a backslash is ROOT_PROBE without "C:", which finds the same file only while a
// directory on drive C: is current, as home is. The two length cases lie on either side of the
// limit: 511 characters with the backslash still give bin, 512 give home.
const DirectoryCase DIRECTORY_CASES[] = {
    {"OwnDirectoryWhenWorkingDirectoryIsEmpty", ProbeInBin, Working::Empty, Bin},
    {"OwnDirectoryWhenWorkingDirectoryIsAbsent", ProbeInBin, Working::Absent, Bin},
    {"GivenWorkingDirectoryWins", ProbeInBin, Working::Other,
     [](const Layout& layout) { return layout.other; }},
    {"DriveRootKeepsItsBackslash", [](const Layout&) { return std::string(ROOT_PROBE); },
     Working::Absent, [](const Layout&) { return std::string("C:\\"); }},
    {"BareNameStartsInProgramDirectory", [](const Layout&) { return std::string(PROBE_NAME); },
     Working::Absent, Home},
    {"OnlyBackslashFirstDerivesNothing",
     [](const Layout&) { return std::string(ROOT_PROBE).substr(2); }, Working::Absent, Home},
    {"ForwardSlashesDeriveNothing",
     [](const Layout& layout) {
         std::string file = ProbeInBin(layout);
         // Windows accepts either slash, so the file is still found, but no backslash is left to
         // derive a directory from.
         std::replace(file.begin(), file.end(), '\\', '/');
         return file;
     },
     Working::Absent, Home},
    {"LongestDerivedDirectoryIsPassed",
     [](const Layout& layout) {
         return ProbeThroughDirectoryOfLength(layout, DERIVED_DIRECTORY_LIMIT);
     },
     Working::Absent, Bin},
    {"DerivedDirectoryTooLongIsNotPassed",
     [](const Layout& layout) {
         return ProbeThroughDirectoryOfLength(layout, DERIVED_DIRECTORY_LIMIT + 1);
     },
     Working::Absent, Home},
};

void PrintTo(const DirectoryCase& c, std::ostream* out) {
    *out << c.name;
}

class LauncherDirectoryTest : public LauncherTest,
                              public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(LauncherDirectoryTest, StartsInTheChosenDirectoryAndLeavesProgramDirectoryCurrent) {
    const DirectoryCase& c = GetParam();
    Layout layout{bin(), other(), home.path()};
    std::string file = c.file(layout);
    // Kept in a variable, since the pointer taken from it below must stay valid until the launch.
    std::string otherDirectory = other();
    const char* working = c.working == Working::Absent  ? nullptr
                          : c.working == Working::Empty ? ""
                                                        : otherDirectory.c_str();

    HANDLE process = Launch(file.c_str(), PARAMETERS, working, 0);

    ASSERT_TRUE(IsProcess(process)) << file;
    EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(home.path()));
    std::optional<Report> report = Finish(process);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->directory, WithoutTrailingBackslash(c.expected(layout)));
    EXPECT_TRUE(EndsWith(report->command, std::string(" ") + PARAMETERS)) << report->command;
}

INSTANTIATE_TEST_SUITE_P(Rule, LauncherDirectoryTest, ::testing::ValuesIn(DIRECTORY_CASES),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Waiting, the handle, the show state ----

TEST_F(LauncherTest, WaitReturnsOnlyOnceTheProcessHasEndedAndTheHandleGivesItsExitCode) {
    std::string file = bin() + PROBE_NAME;

    // The 700 ms make an early return visible: the poll with timeout 0 below would then give
    // WAIT_TIMEOUT.
    HANDLE process = Launch(file.c_str(), "sleep 700 exit 7", nullptr, LAUNCH_WAIT);

    ASSERT_TRUE(IsProcess(process));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    CloseHandle(process);
}

TEST_F(LauncherTest, WithoutWaitReturnsTheOpenHandleWhileTheProcessRuns) {
    std::string event = "services-launcher-release-" + std::to_string(GetCurrentProcessId());
    // Has to exist before the launch: the probe passes over an event it cannot open and would exit
    // at once with 3.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_NE(release, nullptr);
    std::string file = bin() + PROBE_NAME;
    std::string parameters = "wait " + event + " exit 3";

    HANDLE process = Launch(file.c_str(), parameters.c_str(), nullptr, 0);

    ASSERT_TRUE(IsProcess(process));
    // Holds even if the child has not reached its wait yet, since it goes on to wait until the
    // event is set or its minute runs out.
    EXPECT_EQ(WaitForSingleObject(process, 0), (DWORD)WAIT_TIMEOUT);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exitCode));
    EXPECT_EQ(exitCode, (DWORD)STILL_ACTIVE);
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(process, CHILD_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &exitCode));
    EXPECT_EQ(exitCode, 3u);
    CloseHandle(process);
    CloseHandle(release);
}

struct ShowCase {
    const char* name;
    u32 flags;
    int show;
};

// The probe reports -1 when no show state was asked for, so SW_HIDE, which is 0, cannot be
// mistaken for a missing request.
const ShowCase SHOW_CASES[] = {
    {"ShownNormally", 0, SW_SHOWNORMAL},
    {"Hidden", LAUNCH_HIDDEN, SW_HIDE},
    {"HiddenAndWaitedFor", LAUNCH_HIDDEN | LAUNCH_WAIT, SW_HIDE},
};

void PrintTo(const ShowCase& c, std::ostream* out) {
    *out << c.name;
}

class LauncherShowTest : public LauncherTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(LauncherShowTest, AsksForTheShowStateOfItsFlags) {
    std::string file = bin() + PROBE_NAME;

    HANDLE process = Launch(file.c_str(), "", nullptr, GetParam().flags);

    ASSERT_TRUE(IsProcess(process));
    std::optional<Report> report = Finish(process);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->show, std::to_string(GetParam().show));
}

INSTANTIATE_TEST_SUITE_P(Flags, LauncherShowTest, ::testing::ValuesIn(SHOW_CASES),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Nothing started ----

TEST_F(LauncherTest, AbsentFileStartsNothingAndLeavesCurrentDirectoryAsItWas) {
    // Compared with 0 itself, as IsProcess would also be false for LAUNCH_NO_PROCESS.
    EXPECT_EQ(Launch(nullptr, "", nullptr, LAUNCH_WAIT), (HANDLE)0);
    EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(scratch.path()));
}

TEST_F(LauncherTest, FileThatDoesNotExistStartsNothing) {
    std::string missing = bin() + "missing.exe";

    EXPECT_EQ(Launch(missing.c_str(), "", nullptr, LAUNCH_WAIT), (HANDLE)0);

    // Unlike with a null file, the current directory has moved to home although nothing started.
    EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(home.path()));
    // The probe writes its report before it works through its parameters, so one that had run
    // would have left this file.
    EXPECT_FALSE(Exists(report()));
}

} // namespace
