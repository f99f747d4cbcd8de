// The clean-up loop on its own under Wine: it goes on while another process holds the installer
// file or a pass takes something, and gives up on what stays for any other reason.
#include "platform/program_directory.h"
#include "setup/work_cleanup.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace {

const DWORD PAUSE_MS = 1000;
const DWORD FRUITLESS_PASSES = 10;

class WorkCleanupTest : public ::testing::Test {
  protected:
    void SetUp() override { RecordProgramDirectory(Wide(scratch.path()).c_str()); }
    // The removal of a scratch directory fails while it is the current one.
    void TearDown() override { SetCurrentDirectoryA(ModuleDirectory().c_str()); }

    ScratchDirectory scratch{ModuleDirectory() + "scratch-work-cleanup\\"};
};

// Wine, run as root, deletes every file that no process holds, so the file that cannot be deleted
// is made by the name: the probe searches and finds the installer file through a '?' (as a code
// page puts it for a character it lacks), while no file can be opened by that name.
TEST_F(WorkCleanupTest, InstallerFileThatCannotBeDeletedEndsTheLoopAndNothingElseIsTouched) {
    std::string work = scratch.path() + "work\\";
    ASSERT_TRUE(MakeDirectory(work));
    for (const char* name : {"Install.exe", "Settings", "1"}) {
        ASSERT_TRUE(WriteWholeFile(work + name, name));
    }

    DWORD began = GetTickCount();
    CleanUpWorkDirectory(Wide(work).c_str(), "Install?exe");
    DWORD took = GetTickCount() - began;

    EXPECT_GE(took, (FRUITLESS_PASSES - 1) * PAUSE_MS);
    EXPECT_LT(took, 2 * FRUITLESS_PASSES * PAUSE_MS);
    EXPECT_EQ(ListTree(work), (std::vector<std::string>{"1", "Install.exe", "Settings"}));
}

// A tree entry held open for good: the installer file and the rest go at the first pass, which
// keeps the loop going; ten passes that take nothing more end it.
TEST_F(WorkCleanupTest, FileThatStaysHeldEndsTheLoopAfterTenPassesThatTakeNothing) {
    std::string work = scratch.path() + "work\\";
    ASSERT_TRUE(MakeDirectory(work));
    for (const char* name : {"Install.exe", "1", "kept"}) {
        ASSERT_TRUE(WriteWholeFile(work + name, name));
    }
    HANDLE kept = CreateFileA((work + "kept").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);

    DWORD began = GetTickCount();
    CleanUpWorkDirectory(Wide(work).c_str(), "Install.exe");
    DWORD took = GetTickCount() - began;
    CloseHandle(kept);

    EXPECT_GE(took, FRUITLESS_PASSES * PAUSE_MS);
    // Only a loop that never gave up could pass this on a machine however busy.
    EXPECT_LT(took, 6 * FRUITLESS_PASSES * PAUSE_MS);
    EXPECT_EQ(ListTree(work), (std::vector<std::string>{"kept"}));
}

} // namespace
