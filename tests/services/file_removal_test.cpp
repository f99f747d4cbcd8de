// RemoveFile against real files under Wine: what it reports, whether the file is gone, and what
// becomes of the attributes of a file that remains.
#include "services/file_removal.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace {

// Checks the three results of RemoveFile, FILE_REMOVED, FILE_STAYS and FILE_HELD, against what is
// then found on disk. The fixture supplies a scratch directory and one file; a table of cases
// covers attributes and flags, and single tests cover a missing file, an open one, a running
// program and a second hard link. Where something blocks the removal, the test calls RemoveFile
// during the block and again after its release, so that the block alone explains the first result.
const DWORD READ_ONLY = FILE_ATTRIBUTE_READONLY;
const DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// Half of the minute that the probe itself waits at most, so a child that misses its event fails
// the test instead of ending by its own limit.
const DWORD CHILD_TIMEOUT_MS = 30000;

class FileRemovalTest : public ::testing::Test {
  protected:
    std::string file() const { return scratch.path() + "file.bin"; }

    // Sets the attributes only after writing, as a read-only file could not be written. With 0 the
    // file keeps those the system gave it. A failed assertion leaves only this helper, not the
    // calling test.
    void MakeFile(DWORD attributes) {
        ASSERT_TRUE(WriteWholeFile(file(), "content"));
        if (attributes != 0) {
            ASSERT_TRUE(SetFileAttributesA(file().c_str(), attributes));
        }
    }

    ScratchDirectory scratch{ModuleDirectory() + "scratch-file-removal\\"};
};

struct OutcomeCase {
    const char* name;
    DWORD attributes;
    u32 flags;
    i32 outcome;
};

const OutcomeCase OUTCOME_CASES[] = {
    {"PlainFileGoes", 0, 0, FILE_REMOVED},
    {"ReadOnlyFileStaysWithoutForce", READ_ONLY, 0, FILE_STAYS},
    {"ReadOnlyHiddenSystemFileGoesWithForce", KEPT_ATTRIBUTES, REMOVE_FORCE, FILE_REMOVED},
};

// GoogleTest finds this by argument type and prints the case's name instead of its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

class FileRemovalOutcomeTest : public FileRemovalTest,
                               public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(FileRemovalOutcomeTest, ReportsWhatBecameOfTheFile) {
    const OutcomeCase& c = GetParam();
    MakeFile(c.attributes);
    // Read back rather than taken from the case, since with 0 the system chooses the attributes.
    DWORD before = GetFileAttributesA(file().c_str());

    EXPECT_EQ(RemoveFile(file().c_str(), c.flags), c.outcome);

    EXPECT_EQ(Exists(file()), c.outcome != FILE_REMOVED);
    if (c.outcome != FILE_REMOVED) {
        EXPECT_EQ(GetFileAttributesA(file().c_str()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(OneFile, FileRemovalOutcomeTest, ::testing::ValuesIn(OUTCOME_CASES),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(FileRemovalTest, MissingFileStays) {
    EXPECT_EQ(RemoveFile(file().c_str(), REMOVE_FORCE), FILE_STAYS);
    EXPECT_EQ(RemoveFile(nullptr, REMOVE_FORCE), FILE_STAYS);
}

TEST_F(FileRemovalTest, FileOpenWithoutSharingDeletionIsHeldUntilItIsClosed) {
    MakeFile(READ_ONLY);
    // Without FILE_SHARE_DELETE in the share mode, the system refuses any open for deletion as
    // long as this handle lives.
    HANDLE held = CreateFileA(file().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_EQ(RemoveFile(file().c_str(), REMOVE_FORCE), FILE_HELD);
    EXPECT_EQ(GetFileAttributesA(file().c_str()) & READ_ONLY, READ_ONLY);

    CloseHandle(held);
    EXPECT_EQ(RemoveFile(file().c_str(), REMOVE_FORCE), FILE_REMOVED);
    EXPECT_FALSE(Exists(file()));
}

// The program file of a running process cannot be deleted, though it can be opened for deletion;
// it counts as held, and it keeps its read-only attribute while it stays.
TEST_F(FileRemovalTest, ProgramOfARunningProcessIsHeldUntilTheProcessEnds) {
    std::string program = scratch.path() + "running.exe";
    ASSERT_TRUE(
        CopyFileA((ModuleDirectory() + "launch_probe.exe").c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(SetFileAttributesA(program.c_str(), READ_ONLY));
    std::string event = "file-removal-test-" + std::to_string(GetCurrentProcessId());
    // Made before the child starts, because the probe skips its wait when it cannot open the
    // event. Being manual-reset, it stays set even if SetEvent comes before the child begins to
    // wait.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    // The quotes keep a path with spaces in one piece as argv[0], so "wait" and the event name
    // form the probe's first pair.
    std::string command = "\"" + program + "\" wait " + event;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ASSERT_TRUE(CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));

    EXPECT_EQ(RemoveFile(program.c_str(), REMOVE_FORCE), FILE_HELD);
    EXPECT_EQ(GetFileAttributesA(program.c_str()) & READ_ONLY, READ_ONLY);

    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(release);
    EXPECT_EQ(RemoveFile(program.c_str(), REMOVE_FORCE), FILE_REMOVED);
    EXPECT_FALSE(Exists(program));
}

// A second name of a read-only, hidden system file: clearing the attributes to delete the name
// clears them on the file, so they go back on the file that remains under its first name.
TEST_F(FileRemovalTest, FileWithAnotherNameKeepsItsAttributesAndContent) {
    ScratchDirectory outside(ModuleDirectory() + "scratch-file-removal-outside\\");
    std::string original = outside.path() + "precious.txt";
    std::string link = scratch.path() + "link.txt";
    ASSERT_TRUE(WriteWholeFile(original, "precious"));
    // A hard link must lie on the same volume as its file, which holds here because both scratch
    // directories are under ModuleDirectory().
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), original.c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesA(original.c_str(), KEPT_ATTRIBUTES));
    DWORD before = GetFileAttributesA(original.c_str());

    EXPECT_EQ(RemoveFile(link.c_str(), REMOVE_FORCE), FILE_REMOVED);

    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(GetFileAttributesA(original.c_str()), before);
    EXPECT_EQ(ReadWholeFile(original), std::optional<std::string>("precious"));
}

} // namespace
