// The Windows tool (i686) against setups the Linux tool builds beyond what a 32-bit program can
// hold: it refuses them as too large for it, before reading them, where it used to run out of
// memory, and handles what it takes byte for byte as the Linux tool does.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

namespace {

constexpr std::uintmax_t kMiB = std::uintmax_t(1) << 20;
constexpr const char* kRefusal = "too large for the Windows tool: ";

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

// Just beyond the 1792 MiB the Windows tool holds at once, and below the 1850 MiB it last read
// before this limit: a setup the launcher runs and the Linux tool builds, verifies and lists.
TEST(WindowsToolLimits, RefusesASetupBeyondWhatItHoldsWhichTheLinuxToolReads) {
    const fs::path dir = FreshTestDirectory();
    const Payload payload = WritePayload(dir / "in", 0);
    const fs::path pack = SparseFile(dir / "in/large.dat", 1793 * kMiB);
    const fs::path setup = dir / "setup.exe";
    CommandResult built =
        RunTool({"build", "--stub", LAUNCHER_STUB, "--install", payload.install.string(), "--pack",
                 pack.string(), "-o", setup.string()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(RunTool({"verify", setup.string()}).exitCode, 0);

    const std::vector<std::string> reads[] = {
        {"verify", WinePath(setup)},
        {"list", WinePath(setup)},
        {"list", "--json", WinePath(setup)},
        {"extract", WinePath(setup), WinePath(dir / "files")},
    };
    for (const std::vector<std::string>& read : reads) {
        SCOPED_TRACE(read[0] + " " + read[1]);
        ExpectRefused(RunWindowsTool(read), setup);
    }
    EXPECT_FALSE(fs::exists(dir / "files")) << "extract refused before it made its directory";

    fs::create_directories(dir / "out");
    ExpectRefused(RunWindowsTool({"build", "--stub", WinePath(LAUNCHER_STUB), "--install",
                                  WinePath(payload.install), "--pack", WinePath(pack), "-o",
                                  WinePath(dir / "out/setup.exe")}),
                  dir / "out/setup.exe");
    EXPECT_EQ(FileNames(dir / "out"), std::vector<std::string>{}) << "refused before writing";
    fs::remove_all(dir);
}

// Compressing holds several times the input: beyond its limit the Windows tool refuses to, naming
// the file, and still stores the block, writing the same bytes as the Linux tool.
TEST(WindowsToolLimits, StoresANamedBlockTooLargeForItToCompress) {
    const fs::path dir = FreshTestDirectory();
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
    fs::remove_all(dir);
}

} // namespace
