// What users meet when something is wrong: the exit code, a message that names the file and the
// problem, and no output left behind.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

// One larger than the format's 32-bit sizes can count; made sparse, so it costs no disk.
constexpr std::uintmax_t kTooLarge = std::uintmax_t(1) << 32;

struct ErrorCase {
    const char* label;
    // The arguments, given the test's directory with the standard payload in "in" and an empty
    // "out", and the file that the message must name.
    std::function<std::vector<std::string>(const fs::path& dir, const Payload& payload)> arguments;
    // 2 when the command line is wrong, 3 when a file is.
    int exitCode;
    const char* fileInMessage; // relative to the test's directory; empty for usage errors
    // Must follow the file's path and ": " directly where a file is named; otherwise it may stand
    // anywhere in the error output.
    const char* problem;
};

// GoogleTest finds this by its name and prints the label for a failing case, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.label;
}

// A copy of the launcher as a console program: the subsystem field of its optional header set to 3.
fs::path ConsoleProgram(const fs::path& path) {
    Bytes image = ReadBytes(LAUNCHER_STUB);
    // The little-endian offset of the PE signature, of which the lowest three bytes are enough
    // here: 80 00 00 gives 0x80.
    const std::size_t peOffset = image[0x3C] | image[0x3D] << 8 | image[0x3E] << 16;
    // Past the 4-byte signature and the 20-byte file header, the subsystem is at 68 in the
    // optional header. With the signature at 0x80 that is byte 220. The field has 16 bits, and
    // only its low byte is written.
    image.at(peOffset + 4 + 20 + 68) = 3;
    WriteBytes(path, image);
    return path;
}

// A built setup cut one byte short, as a download that broke off at the end.
fs::path TruncatedSetup(const fs::path& dir) {
    // Built outside "out", which the test expects to be empty at the end.
    fs::path setup = BuildTestSetup(dir / "built", 1, true);
    fs::path cut = dir / "in/cut.exe";
    fs::copy_file(setup, cut);
    // The headers stay whole, so the loss shows only when the sizes they state are compared with
    // the length of the file.
    fs::resize_file(cut, fs::file_size(cut) - 1);
    return cut;
}

// Makes the arguments of a build without the program's name. The options in more come last, after
// -o.
std::vector<std::string> Build(const fs::path& stub, const fs::path& install,
                               std::vector<std::string> more, const fs::path& out) {
    std::vector<std::string> arguments{"build",          "--stub", stub.string(), "--install",
                                       install.string(), "-o",     out.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The arguments are functions because the test's directory is known only when the test runs; some
// also create the file they name, in "in" and never in "out". Labels become test names, so each
// must be unique and made of letters and digits only.
const ErrorCase kCases[] = {
    {"MissingInstaller",
     [](const fs::path& d, const Payload&) {
         return Build(LAUNCHER_STUB, d / "in/missing.exe", {}, d / "out/setup.exe");
     },
     3, "in/missing.exe", "no such file"},
    {"MissingPack",
     [](const fs::path& d, const Payload& p) {
         return Build(LAUNCHER_STUB, p.install, {"--pack", (d / "in/gone.dat").string()},
                      d / "out/setup.exe");
     },
     3, "in/gone.dat", "no such file"},
    {"InstallerIsADirectory",
     [](const fs::path& d, const Payload&) {
         // The directory exists and can be opened, so the refusal must come from a check of what
         // kind of file it is.
         return Build(LAUNCHER_STUB, d / "in", {}, d / "out/setup.exe");
     },
     3, "in", "is a directory"},
    {"StubIsNotPe",
     [](const fs::path& d, const Payload& p) {
         return Build(p.settings, p.install, {}, d / "out/setup.exe");
     },
     3, "in/settings.ini", "not a PE32 launcher"},
    {"MissingStub",
     [](const fs::path& d, const Payload& p) {
         return Build(d / "in/nostub.exe", p.install, {}, d / "out/setup.exe");
     },
     3, "in/nostub.exe", "no such file"},
    {"InstallerTooLarge",
     [](const fs::path& d, const Payload&) {
         // 2 to the power of 32 is one more than the largest 32-bit size, 4294967295.
         return Build(LAUNCHER_STUB, SparseFile(d / "in/huge.exe", kTooLarge), {},
                      d / "out/setup.exe");
     },
     3, "in/huge.exe", "too large"},
    {"PackTooLarge",
     [](const fs::path& d, const Payload& p) {
         return Build(LAUNCHER_STUB, p.install,
                      {"--pack", SparseFile(d / "in/huge.dat", kTooLarge).string()},
                      d / "out/setup.exe");
     },
     3, "in/huge.dat", "too large"},
    // Within the format, beyond what the launcher can map and unpack (its image, one unpacked
    // block, both together): refused before anything is read.
    {"ImageBeyondTheLauncher",
     [](const fs::path& d, const Payload& p) {
         // 1921 MiB is 2014314496 bytes, well inside 32 bits, so the check on the format's sizes
         // lets it through. The message names the output because the payload as a whole is at
         // fault, not one input.
         return Build(LAUNCHER_STUB, p.install,
                      {"--pack", SparseFile(d / "in/big.dat", std::uintmax_t(1921) << 20).string()},
                      d / "out/setup.exe");
     },
     3, "out/setup.exe", "payload too large for the launcher"},
    {"BlockBeyondTheLauncher",
     [](const fs::path& d, const Payload&) {
         // The large file is now the installer, and 1793 MiB, less than the pack above, is already
         // refused.
         return Build(LAUNCHER_STUB, SparseFile(d / "in/big.exe", std::uintmax_t(1793) << 20), {},
                      d / "out/setup.exe");
     },
     3, "out/setup.exe", "payload too large for the launcher"},
    {"ImageAndBlockBeyondTheLauncher",
     [](const fs::path& d, const Payload&) {
         // Neither file is as large as its counterpart in the two cases above; it takes both in
         // one setup.
         std::string pack = SparseFile(d / "in/big.dat", std::uintmax_t(1536) << 20).string();
         return Build(LAUNCHER_STUB, SparseFile(d / "in/big.exe", std::uintmax_t(1537) << 20),
                      {"--pack", pack}, d / "out/setup.exe");
     },
     3, "out/setup.exe", "payload too large for the launcher"},
    // Its size is 0 while it holds text: it changes size while read, the way a file still being
    // written does, but every time.
    {"PackChangesSizeWhileRead",
     [](const fs::path& d, const Payload& p) {
         // The path is absolute, so joining it to the test's directory yields the path itself, and
         // the message is expected to name it unchanged.
         return Build(LAUNCHER_STUB, p.install, {"--pack", "/proc/self/status"},
                      d / "out/setup.exe");
     },
     3, "/proc/self/status", "changed size while being read"},
    {"OutputDirectoryMissing",
     [](const fs::path& d, const Payload& p) {
         // A missing parent directory is not created: the test would find "nowhere" left in "out".
         return Build(LAUNCHER_STUB, p.install, {}, d / "out/nowhere/setup.exe");
     },
     3, "out/nowhere/setup.exe", "cannot create"},
    {"ListOfANonPeFile",
     [](const fs::path&, const Payload& p) {
         return std::vector<std::string>{"list", p.settings.string()};
     },
     3, "in/settings.ini", "not a PE32"},
    {"VerifyOfAMissingFile",
     [](const fs::path& d, const Payload&) {
         return std::vector<std::string>{"verify", (d / "in/none.exe").string()};
     },
     3, "in/none.exe", "no such file"},
    {"BuildWithoutInstaller",
     [](const fs::path& d, const Payload&) {
         return std::vector<std::string>{"build", "-o", (d / "out/setup.exe").string()};
     },
     2, "", "--install"},
    {"LevelOutOfRange",
     [](const fs::path& d, const Payload& p) {
         return Build(LAUNCHER_STUB, p.install, {"--level", "11"}, d / "out/setup.exe");
     },
     2, "", "--level"},
    {"LevelWithStore",
     [](const fs::path& d, const Payload& p) {
         // The level is acceptable by itself; it is the combination with --store that is refused.
         return Build(LAUNCHER_STUB, p.install, {"--level", "3", "--store"}, d / "out/setup.exe");
     },
     2, "", "--store"},
    {"OutputIsADirectory",
     [](const fs::path& d, const Payload& p) {
         // The directory given as output must also stay empty, so no temporary file may remain in
         // it.
         return Build(LAUNCHER_STUB, p.install, {}, d / "out");
     },
     3, "out", "not a regular file but a directory"},
    // What a file is instead of a setup, told from its headers before the rest is read.
    {"VerifyOfATruncatedSetup",
     [](const fs::path& d, const Payload&) {
         return std::vector<std::string>{"verify", TruncatedSetup(d).string()};
     },
     3, "in/cut.exe", "truncated: the sections need "},
    {"ListOfAConsoleProgram",
     [](const fs::path& d, const Payload&) {
         return std::vector<std::string>{"list", ConsoleProgram(d / "in/console.exe").string()};
     },
     3, "in/console.exe", "a console program, not a setup launcher"},
    {"StubIsAConsoleProgram",
     [](const fs::path& d, const Payload& p) {
         return Build(ConsoleProgram(d / "in/console.exe"), p.install, {}, d / "out/setup.exe");
     },
     3, "in/console.exe", "not a PE32 launcher: a console program"},
    {"ExtractOfTheBareLauncher",
     [](const fs::path& d, const Payload&) {
         // The launcher passes the checks that refuse other programs and fails only for want of a
         // payload. It is copied so that the message names a file in the test's directory.
         fs::copy_file(LAUNCHER_STUB, d / "in/launcher.exe");
         return std::vector<std::string>{"extract", (d / "in/launcher.exe").string(),
                                         (d / "out").string()};
     },
     3, "in/launcher.exe", "no payload resources"},
    {"MisspeltOption",
     [](const fs::path& d, const Payload& p) {
         // The command also lacks --install, yet the message must be about the unknown option,
         // which is what the user needs to correct.
         return std::vector<std::string>{"build", "--instal", p.install.string(), "-o",
                                         (d / "out/setup.exe").string()};
     },
     2, "", "unknown option --instal; did you mean --install?"},
    {"MisspeltOptionWithAValue",
     [](const fs::path& d, const Payload& p) {
         return Build(LAUNCHER_STUB, p.install, {"--levl", "9"}, d / "out/setup.exe");
     },
     2, "", "unknown option --levl; did you mean --level?"},
    {"UnknownOption",
     [](const fs::path& d, const Payload&) {
         // The file does not exist either, but the exit code is 2 and not 3: options are checked
         // before any file is opened. No known option is close, so the message points to the help
         // instead of guessing.
         return std::vector<std::string>{"verify", "--quick", (d / "in/x.exe").string()};
     },
     2, "", "unknown option --quick; setup-pack help verify lists them"},
    {"MisspeltCommand",
     [](const fs::path& d, const Payload& p) {
         return std::vector<std::string>{"biuld", "--install", p.install.string(), "-o",
                                         (d / "out/setup.exe").string()};
     },
     2, "", "unknown command biuld; did you mean build?"},
    {"HelpOfAMisspeltCommand",
     [](const fs::path&, const Payload&) {
         return std::vector<std::string>{"help", "lsit"};
     },
     2, "", "unknown command lsit; did you mean list?"},
    {"BadVersionNamesOptionAndValue",
     [](const fs::path& d, const Payload& p) {
         // The value is checked as part of the command line, hence exit code 2, and the message
         // gives both the option and the value in quotes.
         return Build(LAUNCHER_STUB, p.install, {"--file-version", "1.2.x.4"}, d / "out/setup.exe");
     },
     2, "", "--file-version: \"1.2.x.4\""},
    {"NoCommand", [](const fs::path&, const Payload&) { return std::vector<std::string>{}; }, 2, "",
     "a command is required"},
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, NameTheFileAndTheProblemAndLeaveNothingBehind) {
    const ErrorCase& c = GetParam();
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::create_directories(dir / "out");
    // Called only now, as some cases write files into "in" and need it to exist.
    CommandResult run = RunTool(c.arguments(dir, payload));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::string expected = std::string(c.problem);
    if (*c.fileInMessage != '\0') {
        // An absolute fileInMessage replaces dir in this join, which the /proc case relies on.
        expected = (dir / c.fileInMessage).string() + ": " + expected;
    }
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    // Every case that names an output puts it in or below "out", so a partial setup or a temporary
    // file would be seen here.
    EXPECT_TRUE(FileNames(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST(Extract, RefusesToOverwriteUnlessForced) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 1);
    fs::path setup = dir / "setup.exe";
    ASSERT_EQ(RunTool(BuildArguments(payload, setup, false)).exitCode, 0);
    fs::path out = dir / "out";
    ASSERT_EQ(RunTool({"extract", setup.string(), out.string()}).exitCode, 0);
    const Bytes kept = {'k', 'e', 'e', 'p'};
    // One file is changed and another removed, so that the refused run has both a conflict to
    // report and a file it could have written. If it extracted file by file, "1" would be back
    // before or after the refusal.
    WriteBytes(out / "Settings", kept);
    fs::remove(out / "1");

    CommandResult refused = RunTool({"extract", setup.string(), out.string()});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find((out / "Settings").string() + ": already exists"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(out / "Settings"), kept);
    EXPECT_FALSE(fs::exists(out / "1")) << "nothing is written when anything is refused";

    // With --force both must match the payload again: the changed file is overwritten and the
    // missing one restored.
    CommandResult forced = RunTool({"extract", "--force", setup.string(), out.string()});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(ReadBytes(out / "Settings"), ReadBytes(payload.settings));
    EXPECT_EQ(ReadBytes(out / "1"), ReadBytes(payload.packs[0]));
}

// Without --stub the tool takes the launcher installed with it: beside it, then in
// ../share/setup-pack.
TEST(DefaultStub, IsFoundBesideTheToolOrInItsShareDirectory) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 1);
    // Built with --stub given, as the setup that the default launcher has to reproduce.
    ASSERT_EQ(RunTool(BuildArguments(payload, dir / "reference.exe", false)).exitCode, 0);
    fs::path tool = dir / "prefix/bin/setup-pack";
    fs::create_directories(tool.parent_path());
    // A copy in a directory of the test's own starts with no launcher near it, whatever stands
    // beside the real tool.
    fs::copy_file(SETUP_PACK_TOOL, tool);
    std::vector<std::string> arguments = BuildArguments(payload, dir / "built.exe", false);
    // Removes elements 1 and 2, the option and its value, and so relies on BuildArguments putting
    // them right after "build". The program's name goes in front only afterwards, as it would
    // shift these positions.
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3); // no --stub
    arguments.insert(arguments.begin(), tool.string());

    // With neither place filled the build must fail, and the message must mention --stub as the
    // way out.
    CommandResult none = RunCommand(arguments);
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_NE(none.err.find("--stub"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(dir / "built.exe"));

    for (const fs::path& place :
         {dir / "prefix/share/setup-pack/setup.exe", dir / "prefix/bin/setup.exe"}) {
        SCOPED_TRACE(place.string());
        fs::create_directories(place.parent_path());
        fs::copy_file(LAUNCHER_STUB, place);
        CommandResult found = RunCommand(arguments);
        ASSERT_EQ(found.exitCode, 0) << found.err;
        // Equality of every byte needs builds to be repeatable: the same launcher and payload must
        // give the same setup. The second round also replaces the built.exe of the first.
        EXPECT_EQ(ReadBytes(dir / "built.exe"), ReadBytes(dir / "reference.exe"));
    }
}

TEST(Help, EveryCommandDocumentsItsOptionsAndTheExitCodes) {
    const std::pair<const char*, const char*> kCommands[] = {
        {"build", "--install"}, {"list", "--json"}, {"verify", "SETUP"}, {"extract", "--force"}};
    for (const auto& [command, option] : kCommands) {
        SCOPED_TRACE(command);
        CommandResult help = RunTool({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find(option), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Exit codes:"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("3  an input or output error"), std::string::npos) << help.out;
    }
    CommandResult version = RunTool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Anchored at the start only, so text may follow the three numbers.
    EXPECT_TRUE(std::regex_search(version.out, std::regex("^setup-pack [0-9]+\\.[0-9]+\\.[0-9]+")))
        << version.out;
}

// `help COMMAND` is COMMAND --help; both fit the 80 columns of a pipe, and each command lists only
// the exit codes it can end with.
TEST(Help, IsOneCommandAwayAndFitsEightyColumnsWithEachCommandsOwnExitCodes) {
    CommandResult overview = RunTool({"help"});
    EXPECT_EQ(overview.exitCode, 0) << overview.err;
    EXPECT_EQ(overview.out, RunTool({"--help"}).out);
    // The flag says whether the help must list exit code 1, which here only verify can end with.
    const std::pair<const char*, bool> kCommands[] = {
        {"build", false}, {"list", false}, {"verify", true}, {"extract", false}};
    for (const auto& [command, faultsExit] : kCommands) {
        SCOPED_TRACE(command);
        CommandResult help = RunTool({"help", command});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out, RunTool({command, "--help"}).out);
        // Comparing with the flag checks both directions: verify must have the line and the other
        // three must not.
        EXPECT_EQ(help.out.find("  1  the payload has faults") != std::string::npos, faultsExit)
            << help.out;
        // Each line is measured without its line break, in bytes, so 80 is the most it may have.
        std::istringstream lines(help.out + overview.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

// "1 payload resource", not "1 payload resources".
TEST(Messages, CountInTheRightNumber) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunTool({"build", "--stub", LAUNCHER_STUB, "--install",
                                   payload.install.string(), "-o", setup.string()});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    // Only the end is compared, because the size before it depends on the launcher and the
    // compression.
    EXPECT_TRUE(build.out.ends_with(" bytes, 1 payload resource\n")) << build.out;
    CommandResult verify = RunTool({"verify", setup.string()});
    EXPECT_EQ(verify.out, setup.string() + ": ok, 1 payload resource intact\n");
}

// Every option that a command's help lists is in the manual page too, which is written by hand.
TEST(ManualPage, DocumentsEveryOptionOfEveryCommand) {
    std::ifstream in(MANUAL_PAGE);
    ASSERT_TRUE(in) << MANUAL_PAGE;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Matches long options only: two hyphens, a small letter, then letters or hyphens.
    // "--file-version" is taken whole, while "-o" is not matched.
    const std::regex option("--[a-z][a-z-]*");
    for (const char* command : {"build", "list", "verify", "extract"}) {
        CommandResult help = RunTool({command, "--help"});
        ASSERT_EQ(help.exitCode, 0);
        // The iterator refers to the text it searches, so help has to be a named variable that
        // outlives the loop.
        for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end;
             ++it) {
            std::string name = it->str();
            // "--level" is looked for as "\-\-level"; a page with plain hyphens would not match.
            std::string escaped; // as roff writes it: every hyphen a minus sign, "\-"
            for (char c : name) {
                escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_NE(page.find(escaped), std::string::npos) << command << " " << name;
        }
    }
}

// A progress line only where someone watches: on a terminal, and for a large input.
TEST(Progress, IsDrawnOnATerminalAndNowhereElse) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 0);
    // Replaces the small installer with 3 << 19 = 1572864 bytes, one and a half MiB, enough for a
    // progress line, while the other files stay small.
    WriteBytes(payload.install, CompressibleText(3 << 19, 7));
    std::vector<std::string> command = BuildArguments(payload, dir / "setup.exe", false);
    command.insert(command.begin(), SETUP_PACK_TOOL);

    // Without a terminal the error output must stay empty, so that scripts and logs get no
    // progress lines.
    CommandResult quiet = RunCommand(command);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");

    CommandResult shown = RunCommandOnTerminal(command);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The line names the file and its resource, and must get as far as 100%.
    EXPECT_NE(shown.err.find("installer.exe as INSTALL: 100%"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find("logo.bmp"), std::string::npos) << "a small input shows no progress";
}

} // namespace
