// A branded setup under Wine: Windows' own version, icon and resource calls (in read_branding.exe)
// read back every field that was set, and the setup still runs its installer and removes its work
// directory.
#include "builder/pe/resource_reader.h"
#include "tests/brand/branded_build.h"
#include "tests/builder/tool_run.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// The reader's lines, keyed by their first word and, for strings and icons, the second.
std::map<std::string, std::string> ReadBack(const fs::path& setup,
                                            const std::vector<std::string>& keys) {
    // The keys go to the reader as further arguments after the setup's path, which is first turned
    // into a Windows path because the reader runs under Wine.
    std::vector<std::string> command = {WINE_RUN, READ_BRANDING, WinePath(setup)};
    command.insert(command.end(), keys.begin(), keys.end());
    CommandResult run = RunCommand(command);
    // A failed run is recorded but does not stop the function, so the caller may get a partial or
    // empty map, which its own comparisons then reject.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    std::map<std::string, std::string> lines;
    std::istringstream out(run.out);
    std::string line;
    while (std::getline(out, line)) {
        if (!line.empty() && line.back() == '\r') { // the reader's standard output is in text mode
            line.pop_back();
        }
        std::string word = line.substr(0, line.find(' '));
        // A line without a space is all word, and its rest stays empty.
        std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        // "string InternalName=setup" is stored as "string InternalName" with the value "setup".
        // The split is at the first '=', so a value may itself contain that sign.
        if (word == "string") {
            word += " " + rest.substr(0, rest.find('='));
            rest = rest.substr(rest.find('=') + 1);
        } else if (word == "icon-for") {
            // "icon-for 16 1 16x16" is stored as "icon-for 16" with the value "1 16x16"; without
            // the size in the key, each such line would overwrite the one before.
            word += " " + rest.substr(0, rest.find(' '));
            rest = rest.substr(rest.find(' ') + 1);
        }
        lines[word] = rest;
    }
    return lines;
}

// Turns two hex digits at a time into one byte, so "4C65" becomes "Le". An odd last digit is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        text.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return text;
}

std::string StubManifest() {
    for (const pe::Resource& resource : pe::ReadResources(ReadBytes(LAUNCHER_STUB))) {
        if (resource.type == pe::ResourceId(pe::kTypeManifest)) {
            return std::string(resource.data.begin(), resource.data.end());
        }
    }
    // An empty result makes the search for the execution level in the caller fail.
    return "";
}

TEST(BrandedUnderWine, WindowsReadsEveryFieldThatWasSet) {
    const BrandedBuild built = BuildBrandedSetup(FreshTestDirectory());
    ASSERT_EQ(built.exitCode, 0) << built.err;
    std::vector<std::string> keys = {"FileVersion", "ProductVersion", "InternalName"};
    for (const auto& [key, value] : kBrandStrings) {
        keys.push_back(key);
    }
    const std::map<std::string, std::string> read = ReadBack(built.setup, keys);

    // The maps are compared whole, so a missing line and an unexpected extra one both fail the
    // test.
    std::map<std::string, std::string> expected = {
        {"file-version", kBrandVersion},
        {"product-version", kBrandVersion},
        {"translation", "0409 04B0"},
        {"string FileVersion", kBrandVersion},
        {"string ProductVersion", kBrandVersion},
        {"string InternalName", "setup"},
        {"extracted", "1 large 32x32 small 16x16"},
        {"icon-for 16", "1 16x16"},
        {"icon-for 32", "2 32x32"},
        {"icon-for 48", "3 48x48"},
        {"icon-for 256", "4 256x256"},
    };
    for (const auto& [key, value] : kBrandStrings) {
        expected["string " + key] = value;
    }
    // The manifest is taken out of a copy, since it is compared on its own below and `read` is
    // still needed for that.
    std::map<std::string, std::string> compared = read;
    compared.erase("manifest");
    EXPECT_EQ(compared, expected);

    // The expected manifest is the launcher stub's own with just the execution level replaced, so
    // any other changed byte shows up as a difference.
    std::string manifest = StubManifest();
    const std::string from = "level=\"asInvoker\"";
    ASSERT_NE(manifest.find(from), std::string::npos);
    manifest.replace(manifest.find(from), from.size(), "level=\"requireAdministrator\"");
    // A missing manifest line is compared as empty text, because `at` would throw for an absent
    // key.
    EXPECT_EQ(FromHex(read.count("manifest") ? read.at("manifest") : ""), manifest);
}

TEST(BrandedUnderWine, SetupStillRunsItsInstallerAndRemovesItsWorkDirectory) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild built = BuildBrandedSetup(dir, "setup.exe", TEST_INSTALLER);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    const fs::path temp = dir / "temp", report = dir / "report.txt";
    fs::create_directories(temp);
    // Programs started from Linux take TEMP from the prefix; cmd sets the setup's own.
    const std::string start = "set TEMP=" + WinePath(temp) + "&& set TMP=" + WinePath(temp) +
                              "&& " + WinePath(built.setup);
    // No space stands before each && in the command, since cmd would make it part of the
    // variable's value. The report path travels in the environment.
    CommandResult run =
        RunCommand({WINE_RUN, "cmd", "/c", start}, {"SETUP_TEST_REPORT=" + WinePath(report)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // This must stop the test, as the report is read next.
    ASSERT_TRUE(fs::exists(report)) << "the installer did not run";
    const Bytes seen = ReadBytes(report);
    EXPECT_NE(std::string(seen.begin(), seen.end()).find("cwd " + WinePath(temp) + "\\~ST"),
              std::string::npos)
        << "the installer ran elsewhere than in a work directory under the setup's own TEMP";
    // fs::is_empty also counts subdirectories, so an emptied but undeleted work directory still
    // fails.
    EXPECT_TRUE(FileNames(temp).empty() && fs::is_empty(temp)) << "the work directory is left";
}

} // namespace
