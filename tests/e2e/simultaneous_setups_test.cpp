// Several setups started at the same moment by one user, all with one temporary directory: each
// makes its own work directory, each installer sees exactly its own payload, every work directory
// goes, and nothing else in the temporary directory changes.
#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int SETUPS = 8;

using Files =
    std::map<std::string, std::pair<std::uint64_t, std::uint32_t>>; // name -> size, CRC-32

// What the installer must find: each written name with the size and CRC-32 of its source.
Files Expected(const std::vector<std::pair<std::string, std::string>>& namesAndSources) {
    Files files;
    for (const auto& [name, source] : namesAndSources) {
        FileChecksum sum = ChecksumFile(Payload(source));
        EXPECT_TRUE(sum.found) << source;
        files[name] = {sum.size, sum.crc32};
    }
    return files;
}

struct ImageCase {
    std::string image;
    Files files;
};

// Images of different payloads, so that an installer shown another setup's files would notice.
std::vector<ImageCase> Images() {
    std::vector<std::pair<std::string, std::string>> seventeen = {{"Install.exe", "installer.exe"}};
    for (int n = 1; n <= 17; n++) {
        seventeen.push_back({std::to_string(n), "pack" + std::to_string(n) + ".txt"});
    }
    return {
        {"image_two_packs",
         Expected({{"Install.exe", "installer.exe"}, {"1", "pack1.txt"}, {"2", "pack2.txt"}})},
        {"image_gap", Expected({{"Install.exe", "installer.exe"}, {"1", "pack1.txt"}})},
        {"image_seventeen", Expected(seventeen)},
        {"image_full", Expected({{"logo.bmp", "logo.bmp"},
                                 {"Install.exe", "installer.exe"},
                                 {"Settings", "settings.ini"},
                                 {"UnInstall.exe", "launcher.exe"},
                                 {"1", "pack1.txt"}})},
    };
}

TEST(SimultaneousSetups, EachRunsInItsOwnWorkDirectoryAndAllAreRemoved) {
    std::string temp = TempWithForeignEntries(Scratch(), "shared-temp");
    TreeSnapshot before = SnapshotTree(temp);
    std::string reports = FreshDirectory(Scratch(), "shared-reports");
    std::vector<ImageCase> images = Images();

    StartedSetup setups[SETUPS];
    for (int i = 0; i < SETUPS; i++) {
        std::string image = Image(images[i % images.size()].image);
        std::string report = reports + "report" + std::to_string(i) + ".txt";
        setups[i] = StartSetupImage(Wide(image), Wide(temp), {{"SETUP_TEST_REPORT", report}});
        ASSERT_NE(setups[i].process, nullptr) << image;
    }
    for (StartedSetup& setup : setups) {
        ReleaseSetupImage(setup);
    }

    std::set<std::string> workDirectories;
    for (int i = 0; i < SETUPS; i++) {
        SetupRun run = FinishSetupImage(setups[i]);
        EXPECT_EQ(run.exitCode, 0u) << i;
        InstallerReport seen = ReadInstallerReport(reports + "report" + std::to_string(i) + ".txt");
        ASSERT_TRUE(seen.found) << "installer " << i << " did not run";
        EXPECT_EQ(seen.files, images[i % images.size()].files)
            << "setup " << i << " in " << seen.cwd;
        EXPECT_TRUE(seen.dirs.empty()) << seen.dirs.front();
        EXPECT_EQ(seen.cwd.rfind(temp + "~ST", 0), 0u) << seen.cwd;
        workDirectories.insert(seen.cwd);
    }
    EXPECT_EQ(workDirectories.size(), (size_t)SETUPS);
    EXPECT_EQ(SnapshotTree(temp), before);
    RemoveTree(temp);
}

} // namespace
