// A temporary directory on a file system too small for the payload (a tmpfs that the test's
// fixture mounts): the pack that does not fit is left empty rather than short, the packs after it
// are still written, the installer still runs and the work directory still goes.
#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Anything larger is not the small file system the fixture mounts.
constexpr ULONGLONG SMALL_DISK_LIMIT = 64ull << 20;

void ExpectReported(const InstallerReport& report, const std::string& file, std::uint64_t size,
                    std::uint32_t crc32) {
    auto seen = report.files.find(file);
    ASSERT_NE(seen, report.files.end()) << file << " was not in the work directory";
    EXPECT_EQ(seen->second.first, size) << file;
    EXPECT_EQ(seen->second.second, crc32) << file;
}

TEST(FullDisk, LeavesAnEmptyFileForThePackThatDidNotFitAndStillRunsAndRemoves) {
    std::string disk = TestDirectoryFromEnvironment("SETUP_TEST_SMALL_DISK");
    ULARGE_INTEGER free = {}, total = {};
    if (!GetDiskFreeSpaceExA(disk.c_str(), &free, &total, nullptr) ||
        total.QuadPart > SMALL_DISK_LIMIT) {
        GTEST_SKIP() << "no small file system is mounted at " << disk
                     << " (mounting a tmpfs needs root)";
    }
    ASSERT_TRUE(ListDirectory(disk).empty()) << "the small file system is not empty";
    FileChecksum big = ChecksumFile(Payload("big-pack.bin"));
    FileChecksum small = ChecksumFile(Payload("pack2.txt"));
    FileChecksum installer = ChecksumFile(Payload("installer.exe"));
    ASSERT_GT(installer.size + big.size, free.QuadPart) << "the big pack would fit";
    ASSERT_LT(installer.size + small.size, free.QuadPart) << "not even the installer would fit";

    std::string report = FreshDirectory(Scratch(), "report") + "report.txt";
    SetupRun run = RunSetupImage(Image("image_full_disk"), disk, {{"SETUP_TEST_REPORT", report}});
    InstallerReport seen = ReadInstallerReport(report);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(seen.found) << "the installer did not run";
    ExpectReported(seen, "Install.exe", installer.size, installer.crc32);
    ExpectReported(seen, "1", 0, 0);
    ExpectReported(seen, "2", small.size, small.crc32);
    EXPECT_TRUE(ListDirectory(disk).empty()) << "the work directory was left behind";
}

} // namespace
