// The end of a run: the work directory goes once the installer has ended, the removal is retried
// while something holds the installer file, and nothing outside the work directory is touched.
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The clean-up's pause, and the least of it that the tick counter can show.
constexpr long PAUSE_MS = 1000;
constexpr long AT_LEAST_A_PAUSE_MS = 900;
// What a loaded two-core machine may add to a step of the clean-up: waking the launcher, its end
// under Wine, the teardown of a process it waited for, a late look. Less than a pause, so that a
// pause where none belongs still shows.
constexpr long LOAD_MARGIN_MS = 900;
// What it may add to a pass that walks and removes the tree as well. More than a pause: on a
// machine busy with other builds one pass has been seen to take two seconds, so these bounds catch
// a clean-up that waits pauses too many, not a single one.
constexpr long PASS_MARGIN_MS = 3000;

// When the installer file in the work directory under temp went, and when the work directory
// itself did, as seen by looking every few milliseconds: never before they did, perhaps a little
// after.
class WorkDirectoryWatch {
  public:
    explicit WorkDirectoryWatch(std::string temp) : temp_(std::move(temp)) {}

    void Look() {
        if (directory_.empty()) {
            for (const std::string& name : ListDirectory(temp_)) {
                std::string directory = temp_ + name + "\\";
                if (name.rfind("~ST", 0) == 0 && Exists(directory + "Install.exe")) {
                    directory_ = directory;
                }
            }
            return;
        }
        SeeGone(directory_ + "Install.exe", installerGoneAtTick_);
        SeeGone(directory_, directoryGoneAtTick_);
    }

    // 0 while not seen to go.
    unsigned long InstallerGoneAtTick() const { return installerGoneAtTick_; }
    unsigned long DirectoryGoneAtTick() const { return directoryGoneAtTick_; }

  private:
    static void SeeGone(const std::string& path, unsigned long& goneAtTick) {
        if (goneAtTick == 0 && !Exists(path)) {
            goneAtTick = GetTickCount();
        }
    }

    std::string temp_;
    std::string directory_;
    unsigned long installerGoneAtTick_ = 0;
    unsigned long directoryGoneAtTick_ = 0;
};

struct Cleanup {
    SetupRun run;
    InstallerReport report;
    std::string temp;
    unsigned long installerFileGoneAtTick = 0;
    unsigned long workDirectoryGoneAtTick = 0;
};

Cleanup RunWithActions(const std::string& label, const std::string& actions,
                       const std::string& image = "image_two_packs",
                       std::map<std::string, std::string> variables = {}) {
    Cleanup c;
    c.temp = FreshDirectory(Scratch(), label + "-temp");
    std::string report = FreshDirectory(Scratch(), label + "-report") + "report.txt";
    variables["SETUP_TEST_REPORT"] = report;
    variables["SETUP_TEST_ACTIONS"] = actions;
    WorkDirectoryWatch watch(c.temp);
    StartedSetup setup = StartSetupImage(Wide(Image(image)), Wide(c.temp), variables);
    ReleaseSetupImage(setup);
    c.run = FinishSetupImage(setup, SETUP_RUN_LIMIT_MS, [&] { watch.Look(); });
    c.installerFileGoneAtTick = watch.InstallerGoneAtTick();
    c.workDirectoryGoneAtTick = watch.DirectoryGoneAtTick();
    c.report = ReadInstallerReport(report);
    EXPECT_TRUE(c.run.started);
    EXPECT_EQ(c.run.exitCode, 0u);
    EXPECT_TRUE(c.report.found) << "the installer did not run";
    return c;
}

// Milliseconds from tick to the launcher's end.
long Since(const Cleanup& c, unsigned long tick) {
    return (long)(c.run.endedAtTick - tick);
}

// Milliseconds from the installer's last act to the launcher's end.
long AfterInstaller(const Cleanup& c) {
    return Since(c, c.report.endedAtTick);
}

// How many passes it takes to delete the installer file, and then the directory, depends on how
// soon the system lets go of the ended installer's image and of the console it ran in, which a
// loaded machine can delay; once the directory has gone, one pause remains.
TEST(Cleanup, EndsAboutOneSecondAfterTheInstallerWhenTheFirstRemovalSucceeds) {
    Cleanup c = RunWithActions("one-second", "");
    EXPECT_TRUE(ListDirectory(c.temp).empty());
    EXPECT_GE(AfterInstaller(c), AT_LEAST_A_PAUSE_MS);
    ASSERT_NE(c.workDirectoryGoneAtTick, 0u) << "the work directory was not seen to go";
    EXPECT_LT(Since(c, c.workDirectoryGoneAtTick), PAUSE_MS + PASS_MARGIN_MS);
}

// The child lets go about three seconds after the installer ended; the next pass, within a
// second, takes the installer file, and one more pause follows.
TEST(Cleanup, RetriesOnceASecondWhileAChildHoldsTheInstallerFile) {
    std::string held = FreshDirectory(Scratch(), "held-child") + "held.txt";
    Cleanup c =
        RunWithActions("held", "hold-open", "image_two_packs", {{"SETUP_TEST_HOLD_REPORT", held}});
    EXPECT_TRUE(ListDirectory(c.temp).empty()) << ListDirectory(c.temp).front();
    unsigned long releasedAt = 0;
    ASSERT_EQ(std::sscanf(ReadWholeFile(held).value_or("").c_str(), "released %lu", &releasedAt), 1)
        << "the child did not say when it let go";
    ASSERT_NE(c.installerFileGoneAtTick, 0u) << "the installer file was not seen to go";
    const long untilDeleted = Since(c, releasedAt) - Since(c, c.installerFileGoneAtTick);
    EXPECT_GE(untilDeleted, 0) << "the installer file went while the child held it";
    EXPECT_LT(untilDeleted, PAUSE_MS + PASS_MARGIN_MS) << "no pass came within a few seconds";
    ASSERT_NE(c.workDirectoryGoneAtTick, 0u) << "the work directory was not seen to go";
    EXPECT_LT(Since(c, c.workDirectoryGoneAtTick), PAUSE_MS + PASS_MARGIN_MS);
}

TEST(Cleanup, RemovesReadOnlyFilesAndNestedDirectories) {
    Cleanup c = RunWithActions("tree", "make-tree");
    ASSERT_NE(std::find(c.report.dirs.begin(), c.report.dirs.end(), "tree"), c.report.dirs.end());
    EXPECT_TRUE(ListDirectory(c.temp).empty());
}

TEST(Cleanup, LeavesTheWorkDirectoryWhenTheInstallerFileIsGoneOrEmpty) {
    for (const char* action : {"delete-self", "truncate-self"}) {
        Cleanup c = RunWithActions(action, action);
        std::vector<std::string> left = ListDirectory(c.temp);
        ASSERT_EQ(left.size(), 1u) << action;
        EXPECT_EQ(left[0].rfind("~ST", 0), 0u) << left[0];
        std::vector<std::string> inside = ListDirectory(c.temp + left[0]);
        EXPECT_NE(std::find(inside.begin(), inside.end(), "1"), inside.end()) << action;
        EXPECT_LT(AfterInstaller(c), LOAD_MARGIN_MS) << "no removal should have been tried";
    }
}

// Snapshot of root without the work directory, which is the launcher's own to remove or leave.
TreeSnapshot OutsideWorkDirectory(const std::string& root, const std::string& workDirectory) {
    TreeSnapshot snapshot = SnapshotTree(root);
    std::string own = workDirectory.substr(root.size());
    std::erase_if(snapshot, [&](const auto& entry) {
        return entry.first == own || entry.first.rfind(own + "\\", 0) == 0;
    });
    return snapshot;
}

TEST(Cleanup, ChangesNothingOutsideTheWorkDirectoryEvenThroughALink) {
    std::string temp = TempWithForeignEntries(Scratch(), "outside-temp");
    std::string decoy = FreshDirectory(Scratch(), "outside-decoy");
    WriteWholeFile(decoy + "precious.txt", "must survive");
    CreateDirectoryA((decoy + "nested").c_str(), nullptr);
    WriteWholeFile(decoy + "nested\\also.txt", "must survive too");
    SetFileAttributesA((decoy + "precious.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    TreeSnapshot tempBefore = SnapshotTree(temp);
    TreeSnapshot decoyBefore = SnapshotTree(decoy);

    std::string report = FreshDirectory(Scratch(), "outside-report") + "report.txt";
    std::string link = "make-tree,link-decoy=" + decoy.substr(0, decoy.size() - 1);
    SetupRun run = RunSetupImage(Image("image_full"), temp,
                                 {{"SETUP_TEST_REPORT", report}, {"SETUP_TEST_ACTIONS", link}});
    InstallerReport seen = ReadInstallerReport(report);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(std::find(seen.dirs.begin(), seen.dirs.end(), "decoy"), seen.dirs.end())
        << "the installer could not make the link";

    EXPECT_EQ(SnapshotTree(decoy), decoyBefore);
    EXPECT_EQ(OutsideWorkDirectory(temp, seen.cwd), tempBefore);
    SetFileAttributesA((decoy + "precious.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names that an 8-bit directory search reports through best-fit mapping as "..\..\victim.txt",
// "../../slash.txt", "*", ".." and the like, and names the system's path rules shorten: each must
// be removed as itself. The decoys stand where those names point, two levels above the work
// directory (the names come from the test installer's best-fit-names action) and beside it.
TEST(Cleanup, NamesThatBestFitMappingTurnsIntoPathsNeverReachOutside) {
    std::string outer = FreshDirectory(Scratch(), "best-fit");
    std::string temp = outer + "temp\\";
    ASSERT_TRUE(MakeDirectory(temp));
    ASSERT_TRUE(MakeDirectory(outer + "victimdir"));
    ASSERT_TRUE(MakeDirectory(outer + "victimdir\\nested"));
    for (const char* name :
         {"victim.txt", "slash.txt", "division.txt", "dots.txt", "Lost.txt", "victimdir\\keep.txt",
          "victimdir\\nested\\deep.txt", "temp\\sibling.txt", "temp\\inner.txt"}) {
        ASSERT_TRUE(WriteWholeFile(outer + name, std::string("decoy ") + name));
    }
    for (const char* name : {"victim.txt", "victimdir\\keep.txt"}) {
        ASSERT_TRUE(SetFileAttributesA((outer + name).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    TreeSnapshot before = SnapshotTree(outer);

    std::string report = FreshDirectory(Scratch(), "best-fit-report") + "report.txt";
    SetupRun run =
        RunSetupImage(Image("image_full"), temp,
                      {{"SETUP_TEST_REPORT", report}, {"SETUP_TEST_ACTIONS", "best-fit-names"}});
    InstallerReport seen = ReadInstallerReport(report);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(run.exitCode, 0u);

    // The 8-bit listing of a work directory left behind would follow those names in circles, so
    // what is left is listed by exact names and taken away before the decoys are compared.
    EXPECT_EQ(ListTree(temp), (std::vector<std::string>{"inner.txt", "sibling.txt"}));
    RemoveTree(seen.cwd);
    EXPECT_EQ(SnapshotTree(outer), before);
    for (const char* name : {"victim.txt", "victimdir\\keep.txt"}) {
        SetFileAttributesA((outer + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The copy starts from Install.exe itself and looks round 1.5 s after the first installer ended.
TEST(Cleanup, InstallerThatRelaunchesItselfKeepsItsWholePayloadUntilTheCopyEnds) {
    Cleanup c = RunWithActions("relaunch", "relaunch", "image_full");
    ASSERT_TRUE(c.report.found) << "the launcher ended before the copy had looked";
    for (const char* name : {"logo.bmp", "Install.exe", "Settings", "UnInstall.exe", "1"}) {
        EXPECT_EQ(c.report.files.count(name), 1u) << name << " was gone before the copy ended";
    }
    EXPECT_TRUE(ListDirectory(c.temp).empty());
    EXPECT_GE(AfterInstaller(c), AT_LEAST_A_PAUSE_MS) << "the launcher ended before the copy";
}

// The installer's child runs from Install.exe, so the clean-up waits for it, and meanwhile looks
// whether the launcher still keeps the ended installer's process.
TEST(Cleanup, InstallerProcessIsReleasedOnceItsExitCodeIsRead) {
    std::string watch = FreshDirectory(Scratch(), "watch-report") + "watch.txt";
    Cleanup c = RunWithActions("watch", "watch-handle", "image_two_packs",
                               {{"SETUP_TEST_EXIT_CODE", "7"}, {"SETUP_TEST_WATCH_REPORT", watch}});
    EXPECT_EQ(ReadWholeFile(watch), std::optional<std::string>("released"));
    EXPECT_TRUE(ListDirectory(c.temp).empty());
}

// A second name for a read-only, hidden system file outside: the name goes, the file keeps its
// content and every attribute.
TEST(Cleanup, HardLinkToAnOutsideFileLeavesThatFileAsItWas) {
    std::string outside = FreshDirectory(Scratch(), "hardlink-outside") + "precious.txt";
    ASSERT_TRUE(WriteWholeFile(outside, "must keep its attributes"));
    const DWORD attributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesA(outside.c_str(), attributes));
    DWORD before = GetFileAttributesA(outside.c_str());

    Cleanup c = RunWithActions("hardlink", "hardlink=" + outside);
    EXPECT_NE(c.report.files.count("hardlink"), 0u) << "the installer could not make the link";

    EXPECT_TRUE(ListDirectory(c.temp).empty());
    EXPECT_EQ(GetFileAttributesA(outside.c_str()), before);
    EXPECT_EQ(ReadWholeFile(outside), std::optional<std::string>("must keep its attributes"));
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A temporary path so long that the installer's own path reaches 260 characters: the shell cannot
// start it, and the removal cannot take the payload files whose paths pass its limit. The run must
// still end, and soon.
TEST(Cleanup, RunEndsWhenTheInstallerCannotBeStartedFromAnOverLongPath) {
    const size_t TEMP_LENGTH = 236;
    std::string name(TEMP_LENGTH - Scratch().size(), 'T');
    std::string temp = FreshDirectory(Scratch(), name);
    ASSERT_EQ(temp.size(), TEMP_LENGTH + 1);
    std::string report = FreshDirectory(Scratch(), "long-report") + "report.txt";

    SetupRun run =
        RunSetupImage(Image("image_full"), temp, {{"SETUP_TEST_REPORT", report}}, "", 30000);

    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_LT(run.milliseconds, 30000u);
    RemoveTree(temp);
}

} // namespace
