// The Windows tool (i686) against setups the Linux tool builds beyond what a 32-bit program can
// hold: it refuses them as too large for it before it asks for the memory, where it used to run out
// of it, and handles what it takes byte for byte as the Linux tool does.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr std::uintmax_t kMiB = std::uintmax_t(1) << 20;
constexpr const char* kRefusal = "too large for the Windows tool: ";

// The test's directory, whose setups take gigabytes, removed however the test ends.
struct LargeFilesDirectory {
    const fs::path path = FreshTestDirectory();
    ~LargeFilesDirectory() { fs::remove_all(path); }
};

// Zeros that take no disk until a tool writes them out.
fs::path SparseFile(const fs::path& path, std::uintmax_t size) {
    std::ofstream{path};
    fs::resize_file(path, size);
    return path;
}

CommandResult RunWindowsTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{WINE_RUN, WINDOWS_SETUP_PACK};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
}

void ExpectRefused(const CommandResult& result, const fs::path& named) {
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(WinePath(named) + ": " + kRefusal), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("out of memory"), std::string::npos) << result.err;
}

// Every command that reads setup refuses it, and extract makes nothing.
void ExpectEveryReadRefused(const fs::path& setup, const std::string& holding) {
    const fs::path files = setup.parent_path() / "files";
    const std::vector<std::string> reads[] = {
        {"verify", WinePath(setup)},
        {"list", WinePath(setup)},
        {"list", "--json", WinePath(setup)},
        {"extract", WinePath(setup), WinePath(files)},
    };
    for (const std::vector<std::string>& read : reads) {
        SCOPED_TRACE(read[0] + " " + read[1]);
        CommandResult result = RunWindowsTool(read);
        ExpectRefused(result, setup);
        EXPECT_NE(result.err.find(holding), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(files)) << "extract refused before it made its directory";
}

// A setup the launcher runs, built and verified by the Linux tool from a sparse pack of packMiB
// and an installer of installMiB zeros (compressed) or a small one.
fs::path BuildLargeSetup(const fs::path& dir, std::uintmax_t packMiB, std::uintmax_t installMiB) {
    const fs::path install = installMiB != 0 ? SparseFile(dir / "install.exe", installMiB * kMiB)
                                             : WritePayload(dir / "in", 0).install;
    const fs::path pack = SparseFile(dir / "large.dat", packMiB * kMiB);
    const fs::path setup = dir / "setup.exe";
    CommandResult built =
        RunTool({"build", "--stub", LAUNCHER_STUB, "--level", "1", "--install", install.string(),
                 "--pack", pack.string(), "-o", setup.string()});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    CommandResult verified = RunTool({"verify", setup.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    return setup;
}

// Just beyond the 1792 MiB the Windows tool holds at once, and below the 1850 MiB it last read
// before this limit: it refuses the setup, and building it, before reading anything.
TEST(WindowsToolLimits, RefusesASetupBeyondWhatItHoldsWhichTheLinuxToolReads) {
    const LargeFilesDirectory scratch;
    const fs::path& dir = scratch.path;
    const fs::path setup = BuildLargeSetup(dir, 1793, 0);
    ExpectEveryReadRefused(setup, "the file read whole would need 1794 MiB at once");

    fs::create_directories(dir / "out");
    ExpectRefused(
        RunWindowsTool({"build", "--stub", WinePath(LAUNCHER_STUB), "--install",
                        WinePath(dir / "in/install.exe"), "--pack", WinePath(dir / "large.dat"),
                        "-o", WinePath(dir / "out/setup.exe")}),
        dir / "out/setup.exe");
    EXPECT_EQ(FileNames(dir / "out"), std::vector<std::string>{}) << "refused before writing";
}

// A setup it can hold, whose compressed block it cannot decode beside it: refused before the
// block's unpacked bytes are asked for, where it used to run out of memory on larger ones.
TEST(WindowsToolLimits, RefusesToDecodeABlockItCannotHoldBesideTheSetup) {
    const LargeFilesDirectory scratch;
    const fs::path& dir = scratch.path;
    const fs::path setup = BuildLargeSetup(dir, 1700, 100);
    ExpectEveryReadRefused(setup, "the setup and a block's unpacked bytes need 1801 MiB");
}

// Compressing holds several times the input: beyond its limit the Windows tool refuses to, naming
// the file, and still stores the block, writing the same bytes as the Linux tool.
TEST(WindowsToolLimits, StoresANamedBlockTooLargeForItToCompress) {
    const LargeFilesDirectory scratch;
    const fs::path& dir = scratch.path;
    const fs::path install = SparseFile(dir / "install.exe", 129 * kMiB);
    const fs::path windowsSetup = dir / "windows.exe";
    const std::vector<std::string> build{
        "build",           "--stub", WinePath(LAUNCHER_STUB), "--install",
        WinePath(install), "-o",     WinePath(windowsSetup)};
    ExpectRefused(RunWindowsTool(build), install);
    EXPECT_FALSE(fs::exists(windowsSetup));

    std::vector<std::string> stored = build;
    stored.push_back("--store");
    CommandResult windowsBuilt = RunWindowsTool(stored);
    ASSERT_EQ(windowsBuilt.exitCode, 0) << windowsBuilt.err;
    CommandResult verified = RunWindowsTool({"verify", WinePath(windowsSetup)});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    CommandResult extracted =
        RunWindowsTool({"extract", WinePath(windowsSetup), WinePath(dir / "files")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(ReadBytes(dir / "files/Install.exe"), ReadBytes(install));

    const fs::path linuxSetup = dir / "linux.exe";
    CommandResult linuxBuilt = RunTool({"build", "--stub", LAUNCHER_STUB, "--install",
                                        install.string(), "--store", "-o", linuxSetup.string()});
    ASSERT_EQ(linuxBuilt.exitCode, 0) << linuxBuilt.err;
    EXPECT_EQ(ReadBytes(windowsSetup), ReadBytes(linuxSetup));
}

} // namespace
