// setup-pack built for Windows, run under 64-bit Wine, against the Linux build on the same inputs:
// every command gives the same exit code, the same output (paths in Windows form) and the same
// files, so a setup made on either system is byte for byte the same.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"
#include "tests/builder/windows_tool_run.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <span>
#include <thread>

namespace {

struct Step {
    const char* label;
    std::vector<std::string> arguments; // paths relative to the run's directory, with '/'
    int exitCode;
    // false: the Windows tool gets the arguments with '/' as they are, and its output may show '/'
    bool windowsForm = true;
};

const Step kSteps[] = {
    {"build",
     {"build", "--stub", "setup.exe", "--logo", "in/logo.bmp", "--install", "in/install.exe",
      "--settings", "in/settings.ini", "--uninstall", "in/uninstall.exe", "--pack", "in/pack1.dat",
      "--pack", "in/pack2.dat", "-o", "out/setup.exe"},
     0},
    {"build stored",
     {"build", "--stub", "setup.exe", "--store", "--install", "in/install.exe", "-o",
      "out/stored.exe"},
     0},
    {"build branded",
     {"build", "--stub", "setup.exe", "--install", "in/install.exe", "--file-version", "2.1.0.7",
      "--version-string", "CompanyName=Example Company", "--execution-level", "highestAvailable",
      "-o", "out/branded.exe"},
     0},
    {"list branded", {"list", "out/branded.exe"}, 0},
    {"list", {"list", "out/setup.exe"}, 0},
    {"list json", {"list", "--json", "out/stored.exe"}, 0},
    {"verify", {"verify", "out/setup.exe"}, 0},
    {"extract", {"extract", "out/setup.exe", "out/files"}, 0},
    {"extract again", {"extract", "out/setup.exe", "out/files"}, 3},
    {"missing input",
     {"build", "--stub", "setup.exe", "--install", "in/none.exe", "-o", "out/none.exe"},
     3},
    {"not a setup", {"verify", "in/settings.ini"}, 3},
    {"output is a directory",
     {"build", "--stub", "setup.exe", "--install", "in/install.exe", "-o", "out"},
     3},
    {"misspelt option", {"build", "--instal", "in/install.exe", "-o", "out/none.exe"}, 2},
    {"help", {"help", "build"}, 0, false},
    {"bad level",
     {"build", "--stub", "setup.exe", "--install", "in/install.exe", "--level", "11", "-o",
      "out/none.exe"},
     2},
};

std::string WindowsForm(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The Windows tool's output as the Linux tool writes it: lines end in CR LF there, and JSON escapes
// the path separator, so a doubled one is one separator.
std::string LinuxForm(std::string text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ||
            (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            ++i;
        }
        result += text[i] == '\\' ? '/' : text[i];
    }
    return result;
}

// Every file below directory, by relative path, with its bytes.
std::map<std::string, Bytes> Tree(const fs::path& directory) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), directory).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// The inputs in "in", the stub as stubName, and an empty "out".
void LayOut(const fs::path& directory, const Payload& payload,
            const fs::path& stubName = "setup.exe") {
    fs::create_directories(directory / "in");
    fs::create_directories(directory / "out");
    fs::create_directories((directory / stubName).parent_path());
    fs::copy_file(LAUNCHER_STUB, directory / stubName);
    const std::pair<fs::path, const char*> kInputs[] = {
        {payload.logo, "logo.bmp"},         {payload.install, "install.exe"},
        {payload.settings, "settings.ini"}, {payload.uninstall, "uninstall.exe"},
        {payload.packs[0], "pack1.dat"},    {payload.packs[1], "pack2.dat"}};
    for (const auto& [from, name] : kInputs) {
        fs::copy_file(from, directory / "in" / name);
    }
}

// Runs each step with both tools, each in its own copy of the layout below dir (as "linux" and
// "windows"), and compares what they said and wrote.
void CompareTools(const fs::path& dir, std::span<const Step> steps) {
    const fs::path linux = dir / "linux";
    const fs::path windows = dir / "windows";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        std::vector<std::string> native{SETUP_PACK_TOOL};
        std::vector<std::string> windowsArguments;
        for (const std::string& argument : step.arguments) {
            native.push_back(argument);
            windowsArguments.push_back(step.windowsForm ? WindowsForm(argument) : argument);
        }
        CommandResult expected = RunIn(linux, native);
        CommandResult actual = RunIn(windows, WindowsToolCommand(windowsArguments));
        EXPECT_EQ(expected.exitCode, step.exitCode) << expected.err;
        EXPECT_EQ(actual.exitCode, step.exitCode) << actual.err;
        EXPECT_EQ(LinuxForm(actual.out), expected.out);
        EXPECT_EQ(LinuxForm(actual.err), expected.err);
        if (step.windowsForm) {
            EXPECT_NE(actual.out.find('\\') == std::string::npos &&
                          actual.err.find('\\') == std::string::npos,
                      expected.out.find('/') != std::string::npos ||
                          expected.err.find('/') != std::string::npos)
                << "a path in the output is in Windows form: " << actual.out << actual.err;
        }
    }
}

TEST(WindowsTool, DoesWhatTheLinuxToolDoesByteForByte) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "payload", 2);
    LayOut(dir / "linux", payload);
    LayOut(dir / "windows", payload);
    CompareTools(dir, kSteps);
    EXPECT_EQ(Tree(dir / "windows/out"), Tree(dir / "linux/out"));
}

// Paths and version strings beyond any 8-bit code page: a Cyrillic and a CJK folder for the
// inputs, the stub, the output and what extract writes, and a "©" in a version string. An
// argument that starts with "/" is a path there too, not an option.
TEST(WindowsTool, TakesEveryPathAndStringTheLinuxToolTakes) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "payload", 2);
    const fs::path stub = "Программа/程序/setup.exe";
    LayOut(dir / "linux", payload, stub);
    LayOut(dir / "windows", payload, stub);
    const std::string output = "out/Вывод 输出/setup.exe";
    const Step steps[] = {
        {"build",
         {"build", "--stub", stub.string(), "--install", "in/install.exe", "--pack", "in/pack1.dat",
          "--version-string", "LegalCopyright=© 2026 Пример 例子", "-o", output},
         0},
        {"list", {"list", output}, 0},
        {"list json", {"list", "--json", output}, 0},
        {"verify", {"verify", output}, 0},
        {"extract", {"extract", output, "out/Файлы 文件"}, 0},
    };
    fs::create_directories(dir / "linux/out/Вывод 输出");
    fs::create_directories(dir / "windows/out/Вывод 输出");
    CompareTools(dir, steps);
    EXPECT_EQ(Tree(dir / "windows/out"), Tree(dir / "linux/out"));
    EXPECT_EQ(ReadBytes(dir / "linux/out/Файлы 文件/1"), ReadBytes(payload.packs[0]));

    const std::string absolute = (dir / "windows" / output).string();
    const Step slashPath[] = {{"a path from the root", {"verify", absolute}, 0, false}};
    CompareTools(dir, slashPath);
}

// Wine turns SIGINT into the console's Ctrl+C, and ends the program at once on SIGTERM, as
// TerminateProcess would on Windows: neither leaves a partial or temporary file. Ctrl+C is handled
// on a thread of its own while the build goes on, as on Windows, so the build may still finish
// first; then it ends as if it had not been interrupted, with its output complete. Wine's server,
// not the stopped program, renames and deletes files, so a rename the program had asked for may
// still happen while it stands still, and the file marked for deletion goes once the server has
// seen the program end, which can be a while after it has.
struct Interrupt {
    const char* label;
    int signal;
    int exitCode;      // when the interrupt ends the build
    bool endsAtOnce;   // the build cannot finish first
    const char* error; // what the build then says
};

void PrintTo(const Interrupt& c, std::ostream* out) {
    *out << c.label;
}

constexpr int kControlCExit = 0xC000013A & 0xFF; // STATUS_CONTROL_C_EXIT, as Wine passes it on

const Interrupt kInterrupts[] = {
    {"ControlC", SIGINT, kControlCExit, false,
     "setup-pack: error: interrupted; no partial file was kept\n"},
    {"Terminate", SIGTERM, 128 + SIGTERM, true, ""},
};

// How long Wine's server may take to close the handles of an ended program.
constexpr auto kHandlesClosedWithin = std::chrono::seconds(120);

class WindowsToolInterrupted : public ::testing::TestWithParam<Interrupt> {};

TEST_P(WindowsToolInterrupted, WhileWritingLeavesNoPartialFile) {
    const Interrupt& c = GetParam();
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path out = dir / "out";
    fs::create_directories(out);
    fs::path pack = LargeSparseFile(dir / "in/large.dat");
    std::vector<std::string> build =
        WindowsToolCommand({"build", "--stub", LAUNCHER_STUB, "--install", payload.install.string(),
                            "--pack", pack.string(), "-o", (out / "setup.exe").string()});
    StoppedBuild stopped = StopWhileWriting(build, out, [&](pid_t pid) { kill(pid, c.signal); });

    ASSERT_EQ(stopped.namesWhileStopped.size(), 1u);
    const bool finished = stopped.namesWhileStopped[0] == "setup.exe";
    if (!finished) {
        EXPECT_EQ(stopped.namesWhileStopped[0].rfind(".setup.exe.", 0), 0u)
            << stopped.namesWhileStopped[0];
    }
    // Only Ctrl+C while the output is not yet in place leaves the build a choice of endings.
    const bool interrupted =
        !stopped.endedBeforeStop && (c.endsAtOnce || (!finished && stopped.result.exitCode != 0));
    EXPECT_EQ(stopped.result.exitCode, interrupted ? c.exitCode : 0) << stopped.result.err;
    EXPECT_EQ(LinuxForm(stopped.result.err), interrupted ? c.error : "");

    auto temporaryLeft = [&] {
        std::vector<std::string> names = FileNames(out);
        return !names.empty() && names != std::vector<std::string>{"setup.exe"};
    };
    auto deadline = std::chrono::steady_clock::now() + kHandlesClosedWithin;
    while (temporaryLeft() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(temporaryLeft()) << FileNames(out)[0];
    // Ctrl+C waits for a rename under way and ends a build only before its output is there;
    // SIGTERM may end one whose rename the server still makes.
    if (finished || !interrupted) {
        EXPECT_TRUE(fs::exists(out / "setup.exe"));
    } else if (!c.endsAtOnce) {
        EXPECT_FALSE(fs::exists(out / "setup.exe"));
    }
    if (fs::exists(out / "setup.exe")) {
        CommandResult verify = RunTool({"verify", (out / "setup.exe").string()});
        EXPECT_EQ(verify.exitCode, 0) << "an output that is there is complete: " << verify.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsToolInterrupted, ::testing::ValuesIn(kInterrupts),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
