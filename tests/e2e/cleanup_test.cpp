// The end of a run: the work directory goes once the installer has ended, the removal is retried
// while something holds the installer file, and nothing outside the work directory is touched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

namespace {

std::string Scratch() {
    return TestDirectoryFromEnvironment("SETUP_TEST_SCRATCH");
}

std::string Image(const std::string& name) {
    return TestDirectoryFromEnvironment("SETUP_TEST_IMAGES") + name + ".exe";
}

struct Cleanup {
    SetupRun run;
    InstallerReport report;
    std::string temp;
};

Cleanup RunWithActions(const std::string& label, const std::string& actions,
                       const std::string& image = "image_two_packs") {
    Cleanup c;
    c.temp = FreshDirectory(Scratch(), label + "-temp");
    std::string report = FreshDirectory(Scratch(), label + "-report") + "report.txt";
    c.run = RunSetupImage(Image(image), c.temp,
                          {{"SETUP_TEST_REPORT", report}, {"SETUP_TEST_ACTIONS", actions}});
    c.report = ReadInstallerReport(report);
    EXPECT_TRUE(c.run.started);
    EXPECT_EQ(c.run.exitCode, 0u);
    EXPECT_TRUE(c.report.found) << "the installer did not run";
    return c;
}

// Milliseconds from the installer's last act to the launcher's end.
long AfterInstaller(const Cleanup& c) {
    return (long)(c.run.endedAtTick - c.report.endedAtTick);
}

TEST(Cleanup, EndsAboutOneSecondAfterTheInstallerWhenTheFirstRemovalSucceeds) {
    Cleanup c = RunWithActions("one-second", "");
    EXPECT_TRUE(ListDirectory(c.temp).empty());
    EXPECT_GE(AfterInstaller(c), 900);
    EXPECT_LT(AfterInstaller(c), 4000);
}

TEST(Cleanup, RetriesOnceASecondWhileAChildHoldsTheInstallerFile) {
    Cleanup c = RunWithActions("held", "hold-open");
    EXPECT_TRUE(ListDirectory(c.temp).empty()) << ListDirectory(c.temp).front();
    // The child lets go about three seconds after the installer ended; one more pause follows.
    EXPECT_GE(AfterInstaller(c), 3000);
    EXPECT_LT(AfterInstaller(c), 9000);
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
        EXPECT_LT(c.run.milliseconds, 5000u) << "no removal should have been tried";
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
    std::string temp = FreshDirectory(Scratch(), "outside-temp");
    WriteWholeFile(temp + "keep.txt", "belongs to someone else");
    WriteWholeFile(temp + "~ST0001.tmp", "another setup's name");
    CreateDirectoryA((temp + "other").c_str(), nullptr);
    WriteWholeFile(temp + "other\\Install.exe", "another installer");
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

} // namespace
