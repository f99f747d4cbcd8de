// The Windows tool, a 64-bit program, with inputs beyond what it could take as a 32-bit one: it
// handles them byte for byte as the Linux tool does. As a 32-bit program it compressed a named
// block of at most 128 MiB; the largest setups (1,900 MiB, beyond the 1,792 MiB it could hold at
// once) take longer than a test should and are measured apart.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"
#include "tests/builder/windows_tool_run.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The test's directory, whose inputs take hundreds of megabytes, removed however the test ends.
struct LargeFilesDirectory {
    const fs::path path = FreshTestDirectory();
    ~LargeFilesDirectory() { fs::remove_all(path); }
};

// Zeros of size with bytes written over them at the start, the middle and the end, so that the
// stream has matches and literals to code beyond the old limit too, not only one long run.
fs::path SparseFileWithContent(const fs::path& path, std::uintmax_t size, const Bytes& content) {
    SparseFile(path, size);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (std::uintmax_t offset : {std::uintmax_t(0), size / 2, size - content.size()}) {
        file.seekp(std::streamoff(offset));
        file.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    return path;
}

TEST(WindowsToolLimits, CompressesANamedBlockBeyondWhatA32BitToolCouldAsTheLinuxToolDoes) {
    const LargeFilesDirectory scratch;
    const fs::path& dir = scratch.path;
    const Payload payload = WritePayload(dir / "in", 1);
    const fs::path install =
        SparseFileWithContent(dir / "install.exe", 129 * kMiB, ReadBytes(payload.install));
    const fs::path linuxSetup = dir / "linux.exe";
    const fs::path windowsSetup = dir / "windows.exe";
    CommandResult linuxBuilt =
        RunTool({"build", "--stub", LAUNCHER_STUB, "--level", "1", "--install", install.string(),
                 "--pack", payload.packs[0].string(), "-o", linuxSetup.string()});
    ASSERT_EQ(linuxBuilt.exitCode, 0) << linuxBuilt.err;
    CommandResult windowsBuilt = RunWindowsTool(
        {"build", "--stub", WinePath(LAUNCHER_STUB), "--level", "1", "--install", WinePath(install),
         "--pack", WinePath(payload.packs[0]), "-o", WinePath(windowsSetup)});
    ASSERT_EQ(windowsBuilt.exitCode, 0) << windowsBuilt.err;
    EXPECT_EQ(windowsBuilt.err, "");
    EXPECT_EQ(ReadBytes(windowsSetup), ReadBytes(linuxSetup));

    CommandResult verified = RunWindowsTool({"verify", WinePath(windowsSetup)});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find(": ok, 2 payload resources intact"), std::string::npos)
        << verified.out;
    CommandResult listed = RunWindowsTool({"list", "--json", WinePath(windowsSetup)});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(std::to_string(129 * kMiB)), std::string::npos) << listed.out;
    CommandResult extracted =
        RunWindowsTool({"extract", WinePath(windowsSetup), WinePath(dir / "files")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(RunCommand({"cmp", (dir / "files/Install.exe").string(), install.string()}).exitCode,
              0);
    EXPECT_EQ(ReadBytes(dir / "files/1"), ReadBytes(payload.packs[0]));
}

} // namespace
