// What happens to the output when writing it goes wrong or is cut short, and when it replaces a
// file or a link that is already there.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> BuildCommand(const fs::path& install, const fs::path& pack,
                                      const fs::path& output) {
    return StoredSinglePackBuild(install, pack, output, {SETUP_PACK_TOOL});
}

struct StopCase {
    const char* label;
    std::function<void(pid_t, const fs::path& outputDirectory)> act;
    int exitCode;
    const char* message;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.label;
}

const StopCase kStopCases[] = {
    {"Interrupt", [](pid_t pid, const fs::path&) { kill(pid, SIGINT); }, 128 + SIGINT,
     "setup-pack: error: interrupted; no partial file was kept"},
    {"Terminate", [](pid_t pid, const fs::path&) { kill(pid, SIGTERM); }, 128 + SIGTERM,
     "setup-pack: error: interrupted; no partial file was kept"},
    {"OutputDirectoryRemoved", [](pid_t, const fs::path& out) { fs::remove_all(out); }, 3,
     "out/setup.exe: cannot replace: No such file or directory"},
};

class StoppedWhileWriting : public ::testing::TestWithParam<StopCase> {};

// The stop comes at the first write, but on a fast disk or a busy machine the build may be past
// its rename by then, or have ended. What the directory held while the build stood still says
// which ending is right: under its temporary name the output is not there yet, and the act must
// end the build with its message and leave no file; in its place it is complete, and the build,
// whatever comes now, ends as if nothing had happened.
TEST_P(StoppedWhileWriting, LeavesNoFileBehindAndSaysWhy) {
    const StopCase& c = GetParam();
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path out = dir / "out";
    fs::create_directories(out);
    bool outputDirectoryKept = true;
    std::optional<CommandResult> verified;
    StoppedBuild build = StopWhileWriting(
        BuildCommand(payload.install, LargeSparseFile(dir / "in/large.dat"), out / "setup.exe"),
        out, [&](pid_t pid) {
            if (fs::exists(out / "setup.exe")) {
                verified = RunTool({"verify", (out / "setup.exe").string()});
            }
            c.act(pid, out);
            outputDirectoryKept = fs::exists(out);
        });

    ASSERT_EQ(build.namesWhileStopped.size(), 1u);
    EXPECT_EQ(fs::exists(out), outputDirectoryKept) << "a removed directory stays removed";
    if (build.namesWhileStopped[0] == "setup.exe") {
        ASSERT_TRUE(verified.has_value());
        EXPECT_EQ(verified->exitCode, 0) << verified->err;
        EXPECT_EQ(build.result.exitCode, 0) << build.result.err;
        EXPECT_EQ(build.result.err, "");
        EXPECT_TRUE(!outputDirectoryKept ||
                    FileNames(out) == std::vector<std::string>{"setup.exe"});
        return;
    }
    EXPECT_EQ(build.namesWhileStopped[0].rfind(".setup.exe.", 0), 0u) << build.namesWhileStopped[0];
    EXPECT_EQ(build.result.exitCode, c.exitCode) << build.result.err;
    EXPECT_NE(build.result.err.find(c.message), std::string::npos) << build.result.err;
    EXPECT_TRUE(!outputDirectoryKept || FileNames(out).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedWhileWriting, ::testing::ValuesIn(kStopCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

// A file system of its own, unmounted when the test ends.
class SmallTmpfs {
  public:
    explicit SmallTmpfs(const fs::path& where) : where_(where) {
        fs::create_directories(where);
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1m") != 0) {
            error_ = std::strerror(errno);
        }
    }
    ~SmallTmpfs() {
        if (error_.empty()) {
            umount2(where_.c_str(), MNT_DETACH);
        }
    }
    const std::string& Error() const { return error_; }

  private:
    fs::path where_;
    std::string error_;
};

TEST(FullDisk, KeepsTheOldOutputAndLeavesNoPartialFile) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path disk = dir / "disk";
    SmallTmpfs tmpfs(disk);
    if (!tmpfs.Error().empty()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << tmpfs.Error()
                     << "); the full-disk case is not tested";
    }
    const Bytes old = {'o', 'l', 'd'};
    WriteBytes(disk / "setup.exe", old);
    fs::path pack = dir / "in/noise.dat";
    WriteBytes(pack, Noise(2 << 20, 1));

    CommandResult result = RunCommand(BuildCommand(payload.install, pack, disk / "setup.exe"));
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find((disk / "setup.exe").string() + ": cannot write: No space left"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(FileNames(disk), std::vector<std::string>{"setup.exe"});
    EXPECT_EQ(ReadBytes(disk / "setup.exe"), old);
}

// An output given as a link is written through: the link is what the user keeps pointing at the
// file, and replacing it by a regular file would quietly cut it. One that names nothing is refused
// rather than guessed at.
TEST(ExistingOutput, KeepsItsModeAndALinkToItIsWrittenThrough) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 1);
    fs::path reference = dir / "reference.exe";
    ASSERT_EQ(RunTool(BuildArguments(payload, reference, true)).exitCode, 0);
    fs::path real = dir / "out/real.exe";
    fs::path link = dir / "out/link.exe";
    fs::create_directories(real.parent_path());
    WriteBytes(real, {'o', 'l', 'd'});
    const fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(real, mode);
    fs::create_symlink("real.exe", link);

    CommandResult through = RunTool(BuildArguments(payload, link, true));
    ASSERT_EQ(through.exitCode, 0) << through.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), ReadBytes(reference));
    EXPECT_EQ(fs::status(real).permissions(), mode);
    EXPECT_EQ(FileNames(real.parent_path()), (std::vector<std::string>{"link.exe", "real.exe"}));

    fs::path dangling = dir / "out/dangling.exe";
    fs::create_symlink("missing.exe", dangling);
    CommandResult refused = RunTool(BuildArguments(payload, dangling, true));
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find(dangling.string() + ": is a symbolic link to missing.exe, which "
                                                   "does not exist"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir / "out/missing.exe"));
}

// A build asked to write onto something that is not a regular file leaves it as it is: a FIFO
// stays a FIFO (and nothing is written into it), a directory a directory, also through a link.
TEST(NonRegularOutput, IsRefusedAndLeftAsItIs) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path out = dir / "out";
    fs::create_directories(out / "directory");
    ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0) << std::strerror(errno);
    fs::create_symlink("fifo", out / "link-to-fifo");
    const std::pair<const char*, const char*> kCases[] = {
        {"fifo", "a FIFO"}, {"link-to-fifo", "a FIFO"}, {"directory", "a directory"}};
    for (const auto& [name, kind] : kCases) {
        SCOPED_TRACE(name);
        CommandResult refused = RunTool({"build", "--stub", LAUNCHER_STUB, "--install",
                                         payload.install.string(), "-o", (out / name).string()});
        EXPECT_EQ(refused.exitCode, 3);
        EXPECT_NE(refused.err.find((out / name).string() + ": not a regular file but " + kind),
                  std::string::npos)
            << refused.err;
    }
    EXPECT_TRUE(fs::is_fifo(out / "fifo"));
    EXPECT_TRUE(fs::is_directory(out / "directory"));
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"directory", "fifo", "link-to-fifo"}));
}

// Run as root, a build onto /dev/null would otherwise turn the device into a file: tried in a
// mount namespace of its own with a /dev of its own, so that the machine's device stays out of it.
TEST(NonRegularOutput, DeviceNodeIsRefusedInAPrivateDev) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    const std::string script =
        "mount -t tmpfs none /dev && mknod -m 666 /dev/null c 1 3 || exit 77\n"
        "\"$@\" 2>&1\n"
        "status=$?\n"
        "test -c /dev/null || echo 'no longer a device'\n"
        "exit $status\n";
    CommandResult run =
        RunCommand({"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                    SETUP_PACK_TOOL, "build", "--stub", LAUNCHER_STUB, "--install",
                    payload.install.string(), "-o", "/dev/null"});
    if (run.exitCode == 77 || run.err.find("unshare") != std::string::npos) {
        GTEST_SKIP() << "cannot make a mount namespace with its own /dev here: " << run.err
                     << run.out;
    }
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_NE(run.out.find("/dev/null: not a regular file but a device"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("no longer a device"), std::string::npos) << run.out;
}

// A build killed outright (nothing can catch SIGKILL) leaves its temporary file; the next build
// of the same output removes it and says so, while the file of a build that is only stopped is
// still in use and stays.
TEST(AbandonedTemporaryFile, IsRemovedByTheNextBuildUnlessItsBuildStillRuns) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path out = dir / "out";
    fs::create_directories(out);
    fs::path pack = LargeSparseFile(dir / "in/large.dat");
    const std::vector<std::string> large = BuildCommand(payload.install, pack, out / "setup.exe");
    const std::vector<std::string> small{SETUP_PACK_TOOL,
                                         "build",
                                         "--stub",
                                         LAUNCHER_STUB,
                                         "--install",
                                         payload.install.string(),
                                         "-o",
                                         (out / "setup.exe").string()};

    StoppedBuild killed = StopWhileWriting(large, out, [](pid_t pid) { kill(pid, SIGKILL); });
    ASSERT_EQ(killed.result.exitCode, 128 + SIGKILL);
    ASSERT_EQ(FileNames(out), killed.namesWhileStopped);
    CommandResult next = RunCommand(small);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find((out / killed.namesWhileStopped.at(0)).string() + ": removed"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(FileNames(out), std::vector<std::string>{"setup.exe"});

    std::vector<std::string> namesAfterOther;
    CommandResult other;
    StoppedBuild stopped = StopWhileWriting(large, out, [&](pid_t) {
        other = RunCommand(small);
        namesAfterOther = FileNames(out);
    });
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(other.err, "");
    std::sort(stopped.namesWhileStopped.begin(), stopped.namesWhileStopped.end());
    EXPECT_EQ(namesAfterOther, stopped.namesWhileStopped);
    EXPECT_EQ(stopped.result.exitCode, 0) << stopped.result.err;
    EXPECT_EQ(FileNames(out), std::vector<std::string>{"setup.exe"});
}

// The temporary name must not outgrow the output's: a name as long as the file system takes
// (255 bytes) is written too.
TEST(LongOutputName, OfTheFileSystemsLimitIsWritten) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    const std::string name = std::string(251, 'n') + ".exe";
    fs::create_directories(dir / "out");
    CommandResult build = RunTool({"build", "--stub", LAUNCHER_STUB, "--install",
                                   payload.install.string(), "-o", (dir / "out" / name).string()});
    EXPECT_EQ(build.exitCode, 0) << build.err;
    EXPECT_EQ(FileNames(dir / "out"), std::vector<std::string>{name});
}

} // namespace
