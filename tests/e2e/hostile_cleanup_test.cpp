// The clean-up against a machine that works against it: links swapped in for the work directory,
// for a subdirectory of it or for the temporary path while it runs; a temporary path that the code
// page spells through best fit; payload files held past the installer's end; a tree deeper than
// the 8-bit calls can name. Nothing outside the work directory changes, and every run ends.
#include "tests/support/hostile_actions.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// The wide tree's clean-up took about half a minute on a loaded machine of many cores.
const unsigned long WIDE_TREE_CLEANUP_LIMIT_MS = 180000;
const unsigned long WIDE_TREE_RUN_LIMIT_MS = 300000;

// Where the installer's children run from, outside the work directory.
std::string ChildDirectory() {
    std::string directory = Scratch() + "children";
    CreateDirectoryA(directory.c_str(), nullptr);
    return directory;
}

// Takes a scratch directory away from the Linux side, links inside it included, which the Win32
// calls would follow.
void RemoveWithLinks(const std::string& path) {
    RunUnixShell("rm -rf " + QuotedUnixPath(path), WithoutTrailingBackslash(path), false);
}

// Read-only files and nested directories: what a swapped link would lead a clean-up into.
std::string MakeDecoy(const std::string& label) {
    std::string decoy = FreshDirectory(Scratch(), label + "-decoy");
    EXPECT_TRUE(WriteWholeFile(decoy + "precious.txt", "must survive"));
    EXPECT_TRUE(MakeDirectory(decoy + "nested"));
    EXPECT_TRUE(MakeDirectory(decoy + "nested\\deeper"));
    EXPECT_TRUE(WriteWholeFile(decoy + "nested\\also.txt", "must survive too"));
    EXPECT_TRUE(WriteWholeFile(decoy + "nested\\deeper\\last.txt", "and this"));
    for (const char* name : {"precious.txt", "nested\\deeper\\last.txt"}) {
        EXPECT_TRUE(SetFileAttributesA((decoy + name).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    return decoy;
}

struct SwapCase {
    const char* label;
    const char* action;
};

class LinkSwap : public ::testing::TestWithParam<SwapCase> {};

// swap-work: the work directory is renamed away after the first pass and a link to the decoy
// takes its name. swap-sub: a subdirectory becomes such a link while the pass works through a
// large sibling. retarget-temp: the temporary path is a link, pointed after the first pass at a
// directory where the work directory's name leads to the decoy.
TEST_P(LinkSwap, DecoyStaysByteForByteAndTheRunEnds) {
    const SwapCase& c = GetParam();
    std::string label = c.label;
    std::string decoy = MakeDecoy(label);
    TreeSnapshot before = SnapshotTree(decoy);
    std::string temp = FreshDirectory(Scratch(), label + "-temp");
    std::string decoyParent = FreshDirectory(Scratch(), label + "-decoy-parent");
    std::string tempLink = Scratch() + label + "-temp-link";
    RemoveWithLinks(tempLink);
    RunUnixShell("ln -s " + QuotedUnixPath(temp) + " " + QuotedUnixPath(tempLink), tempLink);
    std::string runTemp = std::string(c.action) == "retarget-temp" ? tempLink + "\\" : temp;
    std::string report = FreshDirectory(Scratch(), label + "-report") + "report.txt";

    SetupRun run =
        RunSetupImage(Image("image_two_packs"), runTemp,
                      {{"SETUP_TEST_REPORT", report},
                       {"SETUP_TEST_ACTIONS", c.action},
                       {"SETUP_TEST_DECOY", WithoutTrailingBackslash(decoy)},
                       {"SETUP_TEST_DECOY_PARENT", WithoutTrailingBackslash(decoyParent)},
                       {"SETUP_TEST_TEMP_LINK", tempLink}});
    InstallerReport seen = ReadInstallerReport(report);

    ASSERT_TRUE(seen.found) << "the installer did not run (setup started " << run.started
                            << ", exit code " << run.exitCode << ", " << run.milliseconds << " ms)";
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(SnapshotTree(decoy), before);
    // A link left in the work directory stays, so the clean-up ends by giving up after its
    // fruitless passes; on a busy machine each of those passes over the large sibling has taken
    // seconds. The bound is for a run that would not give up at all.
    EXPECT_LT(run.milliseconds, 90000u);
    for (const char* name : {"precious.txt", "nested\\deeper\\last.txt"}) {
        SetFileAttributesA((decoy + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    for (const std::string& path : {temp, decoy, decoyParent, tempLink}) {
        RemoveWithLinks(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, LinkSwap,
                         ::testing::Values(SwapCase{"swapwork", "swap-work"},
                                           SwapCase{"swapsub", "swap-sub"},
                                           SwapCase{"retargettemp", "retarget-temp"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

std::wstring ShortFormOf(const std::wstring& path) {
    wchar_t buffer[1024];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, 1024);
    return length == 0 || length >= 1024 ? L"" : std::wstring(buffer, length);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), (int)start.size(),
                          start.data(), (int)start.size()) == CSTR_EQUAL;
}

// The 8-bit query spells "Łtemp" as "Ltemp", with no "?" to show it: the run must go to the real
// directory (here by its short form), never to an "Ltemp" beside it, nor run nothing.
TEST(BestFitTempPath, RunsUnderTheRealDirectoryAndLeavesItsLookAlikeAlone) {
    for (bool lookAlike : {false, true}) {
        std::string base = FreshDirectory(Scratch(), lookAlike ? "bestfit-beside" : "bestfit");
        std::wstring temp = Wide(base) + L"\u0141temp";
        ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
        if (lookAlike) {
            ASSERT_TRUE(MakeDirectory(base + "Ltemp"));
            ASSERT_TRUE(WriteWholeFile(base + "Ltemp\\keep.txt", "not the launcher's"));
        }
        TreeSnapshot besideBefore = SnapshotTree(base + "Ltemp\\");
        std::string report = FreshDirectory(Scratch(), "bestfit-report") + "report.txt";

        SetupRun run = RunSetupImage(Wide(Image("image_two_packs")), temp + L"\\",
                                     {{"SETUP_TEST_REPORT", report}});
        InstallerReport seen = ReadInstallerReport(report);

        EXPECT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(seen.found) << "nothing ran, look-alike " << lookAlike;
        std::string shortTemp = Narrow(ShortFormOf(temp));
        EXPECT_TRUE(StartsWithIgnoringCase(seen.cwd, shortTemp + "\\~ST"))
            << seen.cwd << " is not under " << shortTemp;
        EXPECT_EQ(SnapshotTree(base + "Ltemp\\"), besideBefore);
        EXPECT_TRUE(ListDirectory(Narrow(ShortFormOf(temp)) + "\\").empty());
        RemoveTree(base);
    }
}

struct HeldRun {
    SetupRun run;
    InstallerReport report;
    std::string temp;
};

HeldRun RunWithActions(const std::string& label, const std::string& actions,
                       const std::string& image = "image_two_packs",
                       unsigned long timeoutMs = SETUP_RUN_LIMIT_MS) {
    HeldRun h;
    h.temp = FreshDirectory(Scratch(), label + "-temp");
    std::string report = FreshDirectory(Scratch(), label + "-report") + "report.txt";
    h.run = RunSetupImage(Image(image), h.temp,
                          {{"SETUP_TEST_REPORT", report},
                           {"SETUP_TEST_ACTIONS", actions},
                           {"SETUP_TEST_CHILD_DIR", ChildDirectory()}},
                          "", timeoutMs);
    h.report = ReadInstallerReport(report);
    EXPECT_TRUE(h.run.started);
    EXPECT_EQ(h.run.exitCode, 0u);
    EXPECT_TRUE(h.report.found) << "the installer did not run";
    return h;
}

// A helper holds the installer file with delete sharing for twelve seconds after the installer
// ended, longer than the clean-up's ten fruitless passes: its name stays until then, and the
// clean-up must wait for it rather than give up.
TEST(HeldPayload, FileHeldWithDeleteSharingAfterItsDeletionIsWaitedFor) {
    HeldRun h = RunWithActions("held-shared", "hold-shared=12");
    EXPECT_TRUE(ListDirectory(h.temp).empty()) << "the work directory was left";
    EXPECT_GE((long)(h.run.endedAtTick - h.report.endedAtTick), 11000);
}

// A child started in the work directory stays there for eighteen seconds, longer than ten passes:
// once everything in it has gone, the directory itself goes only when the child has ended, and the
// clean-up waits for that.
TEST(HeldPayload, DirectoryThatIsAChildsCurrentDirectoryGoesOnceTheChildEnds) {
    HeldRun h = RunWithActions("stay-in", "stay-in=18");
    EXPECT_TRUE(ListDirectory(h.temp).empty()) << "the work directory was left";
    EXPECT_GE((long)(h.run.endedAtTick - h.report.endedAtTick), 17000)
        << "the clean-up ended before the child";
}

// Files that a child lets go of one at a time, long after ten passes would have passed: each pass
// that takes one more keeps the clean-up going, so that in the end everything goes.
TEST(HeldPayload, FilesLetGoOfOneAtATimeAreAllRemoved) {
    HeldRun h = RunWithActions("let-go", "let-go-slowly");
    int held = 0;
    for (const auto& [name, sizeAndCrc] : h.report.files) {
        held += name.rfind("held-", 0) == 0;
    }
    EXPECT_EQ(held, SLOWLY_HELD_FILES) << "the held files were not all there";
    EXPECT_TRUE(ListDirectory(h.temp).empty()) << "the work directory was left";
    EXPECT_GE((long)(h.run.endedAtTick - h.report.endedAtTick),
              (long)((SLOWLY_HELD_FILES - 1) * LET_GO_INTERVAL_MS))
        << "the clean-up ended before the child had let go of every file";
}

// The copy runs from UnInstall.exe and reports 1.5 s after the installer ended.
TEST(HeldPayload, ProgramStartedFromTheUninstallerSeesEveryPayloadFile) {
    HeldRun h = RunWithActions("uninstaller", "relaunch-uninstaller", "image_uninstaller");
    for (const char* name : {"logo.bmp", "Settings", "UnInstall.exe", "1"}) {
        EXPECT_EQ(h.report.files.count(name), 1u) << name << " was gone while the copy ran";
    }
    EXPECT_TRUE(ListDirectory(h.temp).empty());
}

TEST(DeepTree, TreeDeeperThanTheEightBitCallsNameIsRemoved) {
    HeldRun h = RunWithActions("deep", "deep-tree");
    EXPECT_NE(std::find(h.report.dirs.begin(), h.report.dirs.end(), "deep-directory-level-10"),
              h.report.dirs.end());
    EXPECT_TRUE(ListDirectory(h.temp).empty()) << "the deep tree was left";
}

// Thousands of subdirectories side by side, and a thousand nested below one of them: every one
// goes. The bound is for a walk that stalls or loops: under Wine each subdirectory costs some
// milliseconds of system calls, against which listing its directory again from the start (a few
// microseconds an entry) weighs only at tens of thousands of entries.
TEST(WideTree, ThousandsOfSubdirectoriesSideBySideAndNestedAllGo) {
    HeldRun h = RunWithActions("wide", "wide-tree", "image_two_packs", WIDE_TREE_RUN_LIMIT_MS);
    long made = std::count_if(h.report.dirs.begin(), h.report.dirs.end(),
                              [](const std::string& name) { return name.rfind("wide-", 0) == 0; });
    EXPECT_EQ(made, WIDE_TREE_DIRECTORIES) << "the installer did not make the whole tree";
    EXPECT_TRUE(ListDirectory(h.temp).empty()) << "the wide tree was left";
    EXPECT_LT((long)(h.run.endedAtTick - h.report.endedAtTick), (long)WIDE_TREE_CLEANUP_LIMIT_MS);
}

} // namespace
