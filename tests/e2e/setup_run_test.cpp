// Whole runs of real setup images under Wine. Each run gets a temporary directory of its own; the
// test installer inside the image reports what it saw, and the directories are compared afterwards.
#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs setup images whole and checks what the installer inside found, the exit code the setup
// ended with and what stayed in its temporary directory. RunImage makes the directories, waits for
// the run and gathers its results into an Outcome; the tests then compare the reported sizes and
// CRC-32 values with the payload sources through ExpectReported. The files are judged from the
// installer's report because a successful run removes its work directory before the test can look.
// The run with a missing temporary directory calls RunSetupImage directly, since RunImage would
// make that directory.
struct Outcome {
    SetupRun run;
    InstallerReport report;
    std::string temp;
    std::vector<std::string> leftInTemp;
};

// Runs image with a fresh temporary directory and the installer's report going beside it.
Outcome RunImage(const std::string& image, const std::string& label,
                 std::map<std::string, std::string> variables = {},
                 const std::string& commandTail = "") {
    std::string scratch = Scratch();
    Outcome outcome;
    outcome.temp = FreshDirectory(scratch, label + "-temp");
    // The report goes outside the temporary directory, otherwise it would show up in leftInTemp as
    // something the setup left behind.
    std::string report = FreshDirectory(scratch, label + "-report") + "report.txt";
    // Set after the caller's variables arrive, so a report path passed in by a test is
    // overwritten.
    variables["SETUP_TEST_REPORT"] = report;
    outcome.run = RunSetupImage(Image(image), outcome.temp, variables, commandTail);
    outcome.report = ReadInstallerReport(report);
    outcome.leftInTemp = ListDirectory(outcome.temp);
    return outcome;
}

// Compares size and CRC-32 of one written file with its source in the payload. A failed ASSERT
// here leaves only this helper, so the calling test goes on to its next file.
void ExpectReported(const InstallerReport& report, const std::string& file,
                    const std::string& source) {
    FileChecksum want = ChecksumFile(Payload(source));
    ASSERT_TRUE(want.found) << source;
    auto seen = report.files.find(file);
    ASSERT_NE(seen, report.files.end()) << file << " was not in the work directory";
    EXPECT_EQ(seen->second.first, want.size) << file;
    EXPECT_EQ(seen->second.second, want.crc32) << file;
}

// Picks the names made of digits alone: "1" and "17" count, "Install.exe" and "logo.bmp" do not.
std::vector<std::string> NumberedFiles(const InstallerReport& report) {
    std::vector<std::string> names;
    for (const auto& [name, sizeAndCrc] : report.files) {
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

struct NumberedCase {
    const char* image;
    int expectedCount; // files "1" .. "N", from pack1.txt .. packN.txt
};

class NumberedPacks : public ::testing::TestWithParam<NumberedCase> {};

// The count and the loop together prove that the numbered files are exactly 1 to N. For image_gap,
// a file written from beyond the gap would make the count 2 instead of 1, though "1" itself would
// still match.
TEST_P(NumberedPacks, AreWrittenUpToTheFirstMissingNumber) {
    const NumberedCase& c = GetParam();
    Outcome outcome = RunImage(c.image, c.image);
    ASSERT_TRUE(outcome.run.started);
    EXPECT_EQ(outcome.run.exitCode, 0u);
    ASSERT_TRUE(outcome.report.found) << "the installer did not run";
    EXPECT_EQ(NumberedFiles(outcome.report).size(), (size_t)c.expectedCount);
    for (int n = 1; n <= c.expectedCount; n++) {
        ExpectReported(outcome.report, std::to_string(n), "pack" + std::to_string(n) + ".txt");
    }
    ExpectReported(outcome.report, "Install.exe", "installer.exe");
}

INSTANTIATE_TEST_SUITE_P(Images, NumberedPacks,
                         ::testing::Values(NumberedCase{"image_no_packs", 0},
                                           NumberedCase{"image_two_packs", 2},
                                           NumberedCase{"image_gap", 1},
                                           NumberedCase{"image_seventeen", 17}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.image); });

TEST(SetupRun, StartsTheInstallerInItsOwnWorkDirectoryWithEmptyParameters) {
    Outcome outcome = RunImage("image_two_packs", "cwd");
    ASSERT_TRUE(outcome.report.found);
    const std::string& cwd = outcome.report.cwd;
    // rfind with position 0 matches only at the start, so this is a prefix test. It must stop the
    // test on failure, because substr below throws when cwd is shorter than temp.
    ASSERT_EQ(cwd.rfind(outcome.temp, 0), 0u) << cwd << " is not under " << outcome.temp;
    std::string name = cwd.substr(outcome.temp.size());
    EXPECT_EQ(name.rfind("~ST", 0), 0u) << name;
    // No backslash in the rest means the work directory lies directly in the temporary directory,
    // not deeper.
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    // The command line names the installer and nothing else.
    std::string cmdline = outcome.report.cmdline;
    // Quotes and trailing blanks may differ without meaning a parameter. An argument such as /S
    // would survive both steps and make the comparison below fail, which ignores case because the
    // file is written as "Install.exe".
    std::erase(cmdline, '"');
    while (!cmdline.empty() && cmdline.back() == ' ') {
        cmdline.pop_back();
    }
    EXPECT_EQ(lstrcmpiA(cmdline.c_str(), (cwd + "\\install.exe").c_str()), 0)
        << outcome.report.cmdline;
}

class NamedPayload : public ::testing::TestWithParam<const char*> {};

TEST_P(NamedPayload, IsWrittenFromItsBlocks) {
    Outcome outcome = RunImage(GetParam(), GetParam());
    ASSERT_TRUE(outcome.report.found);
    ExpectReported(outcome.report, "logo.bmp", "logo.bmp");
    ExpectReported(outcome.report, "Install.exe", "installer.exe");
    ExpectReported(outcome.report, "Settings", "settings.ini");
    ExpectReported(outcome.report, "UnInstall.exe", "launcher.exe");
    ExpectReported(outcome.report, "1", "pack1.txt");
}

INSTANTIATE_TEST_SUITE_P(Images, NamedPayload, ::testing::Values("image_full", "image_full_stored"),
                         [](const auto& paramInfo) { return std::string(paramInfo.param); });

// One image with the files whose blocks are damaged and those that must still come out whole,
// showing that one bad block does not spoil the others.
struct DamagedCase {
    const char* image;
    std::vector<std::string> emptyFiles;
    std::vector<std::pair<std::string, std::string>> goodFiles; // written name, source
};

class DamagedBlocks : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBlocks, LeaveTheirFilesPresentAndEmpty) {
    const DamagedCase& c = GetParam();
    Outcome outcome = RunImage(c.image, c.image);
    ASSERT_TRUE(outcome.report.found);
    for (const std::string& name : c.emptyFiles) {
        auto seen = outcome.report.files.find(name);
        // A file that is absent is a different result from an empty one, and the next line may not
        // dereference end().
        ASSERT_NE(seen, outcome.report.files.end()) << name;
        EXPECT_EQ(seen->second.first, 0u) << name;
    }
    for (const auto& [name, source] : c.goodFiles) {
        ExpectReported(outcome.report, name, source);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, DamagedBlocks,
    ::testing::Values(
        // A flipped packed byte, a flipped CRC field and a wrong signature.
        DamagedCase{"image_damaged",
                    {"logo.bmp", "Settings", "UnInstall.exe"},
                    {{"Install.exe", "installer.exe"}}},
        // A stream whose own checksum fails, inside a block whose CRC-32 holds.
        DamagedCase{"image_bad_checksum",
                    {"logo.bmp"},
                    {{"Install.exe", "installer.exe"},
                     {"Settings", "settings.ini"},
                     {"UnInstall.exe", "launcher.exe"}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.image); });

TEST(SetupRun, ExitsWithZeroWhateverTheInstallerReturnsAndRemovesTheWorkDirectory) {
    // 259 is STILL_ACTIVE, the code Windows also gives for a process that has not ended, so a
    // launcher that judged by the code alone would take this finished installer for a running one.
    for (const char* code : {"0", "1", "259"}) {
        Outcome outcome = RunImage("image_two_packs", std::string("exit") + code,
                                   {{"SETUP_TEST_EXIT_CODE", code}});
        ASSERT_TRUE(outcome.run.started);
        EXPECT_EQ(outcome.run.exitCode, 0u) << "installer exit code " << code;
        EXPECT_TRUE(outcome.report.found);
        // front() is evaluated only when the expectation fails, that is, when the list has an
        // entry; on an empty list it would be undefined.
        EXPECT_TRUE(outcome.leftInTemp.empty()) << outcome.leftInTemp.front();
    }
}

TEST(SetupRun, IgnoresItsCommandLine) {
    Outcome plain = RunImage("image_two_packs", "args-none");
    Outcome withArgs = RunImage("image_two_packs", "args-some", {}, "/S /D=C:\\elsewhere --help");
    EXPECT_EQ(withArgs.run.exitCode, 0u);
    ASSERT_TRUE(withArgs.report.found);
    // Equal maps mean the same names, sizes and checksums, so the arguments neither added, dropped
    // nor altered a file.
    EXPECT_EQ(withArgs.report.files, plain.report.files);
    EXPECT_TRUE(withArgs.leftInTemp.empty());
}

TEST(SetupRun, WithoutATemporaryDirectoryWritesAndStartsNothingAndExitsAtOnce) {
    std::string scratch = Scratch();
    std::string missing = scratch + "no-temp-here\\";
    // Clears what an earlier run may have left under this name, since the test depends on the
    // directory being absent.
    RemoveTree(missing);
    // The report's own directory does exist, so a missing report means that the installer did not
    // run, not that it had nowhere to write.
    std::string report = FreshDirectory(scratch, "no-temp-report") + "report.txt";
    SetupRun run =
        RunSetupImage(Image("image_two_packs"), missing, {{"SETUP_TEST_REPORT", report}});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_LT(run.milliseconds, NOTHING_TO_DO_MS);
    EXPECT_FALSE(ReadInstallerReport(report).found) << "the installer ran";
    // The setup must not create the missing directory either.
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
