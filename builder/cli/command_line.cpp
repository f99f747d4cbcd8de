/*
 * Declares the commands and options of the tool with CLI11 and runs the command that was chosen.
 * The options hold references into the CommandLine passed to DeclareCommandLine, and parsing fills
 * it through them, so that object must stay alive and in place until RunChosenCommand has read it.
 * Single values are checked as they are parsed, and repeated version keys once the build command's
 * options are complete. Each command's help ends with its own exit codes, joined from shared
 * pieces.
 */
#include "builder/cli/command_line.h"

#include "builder/brand/branding.h"
#include "builder/brand/manifest.h"
#include "builder/brand/utf16.h"
#include "builder/brand/version_info.h"
#include "builder/brand/version_number.h"
#include "builder/cli/help_format.h"
#include "builder/cli/host.h"
#include "builder/cli/messages.h"
#include "builder/cli/path_text.h"
#include "builder/encoder/encoder.h"

#include <set>
#include <stdexcept>
#include <string>

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// Help is laid out for a terminal this wide when it is not shown on one.
constexpr std::size_t kDefaultColumns = 80;

// One line per exit code; the help wraps each under its own text.
constexpr const char* kExitCodesHeading = "Exit codes:\n"
                                          "  0  success\n";
constexpr const char* kFaultsExit =
    "  1  the payload has faults: a damaged block, or a resource the launcher never extracts\n";
constexpr const char* kUsageExit = "  2  the command line could not be understood\n";
// Ends without a line break because each command goes on with its own causes, so it has to be the
// last exit code in a footer.
constexpr const char* kInputOutputExit = "  3  an input or output error: ";
constexpr const char* kNoSetup = "a missing or unreadable file, or one that is no setup (not a "
                                 "PE32 GUI program, truncated, no payload)";

// Shown for the tool as a whole, so it gathers the causes of all four commands. A cause added to
// one command's text belongs here too.
const std::string kToolExitCodes =
    std::string(kExitCodesHeading) + kFaultsExit + kUsageExit + kInputOutputExit +
    "a missing or unreadable file, an icon or manifest that is not well-formed, a stub that is "
    "not a PE32 launcher, an input too large for the format's 32-bit sizes or the launcher, a "
    "file that is no setup, an existing file in the way of extract without --force, or an "
    "output that cannot be written";
// Has no line for exit code 1, since a build either succeeds or fails with an error.
const std::string kBuildExitCodes =
    std::string(kExitCodesHeading) + kUsageExit + kInputOutputExit +
    "a missing or unreadable input, an icon or manifest that is not well-formed, a stub that is "
    "not a PE32 launcher, an input too large for the format's 32-bit sizes or a payload too "
    "large for the launcher, or an output that is not a regular file or cannot be written";
// Leaves out exit code 1 as well: list shows faults but does not judge them.
const std::string kListExitCodes =
    std::string(kExitCodesHeading) + kUsageExit + kInputOutputExit + kNoSetup;
const std::string kVerifyExitCodes =
    std::string(kExitCodesHeading) + kFaultsExit + kUsageExit + kInputOutputExit + kNoSetup;
// Words exit code 1 for itself, because here it also tells that a file was not written.
const std::string kExtractExitCodes =
    std::string(kExitCodesHeading) +
    "  1  a damaged block was reported, and its file not written\n" + kUsageExit +
    kInputOutputExit + kNoSetup +
    ", an existing file in the way without --force, or a file that cannot be written";

// The two overloads let one AddFileOption template serve plain and optional paths.
void Assign(fs::path& target, const std::string& text) {
    target = PathFromText(text);
}

// Runs only when the option is given. An absent option leaves the target without a value, which
// the build takes as "use the default" for the stub and "no such resource" for a named file.
void Assign(std::optional<fs::path>& target, const std::string& text) {
    target = PathFromText(text);
}

// Paths are taken as text and made into paths here, so that on Windows they never pass through
// the 8-bit code page.
template <typename Target>
CLI::Option* AddFileOption(CLI::App* command, const char* name, Target& target,
                           const char* description, const char* typeName = "FILE") {
    // The lambda keeps a reference to `target` and runs during parsing, long after this function
    // has returned, so the target must be a member of the CommandLine and not a local variable.
    return command
        ->add_option_function<std::string>(
            name, [&target](const std::string& text) { Assign(target, text); }, description)
        ->type_name(typeName);
}

// Chosen over the template for a list of paths, because a plain function wins over a template that
// matches equally well. The template could not serve here, as Assign has no overload for a vector.
CLI::Option* AddFileOption(CLI::App* command, const char* name, std::vector<fs::path>& target,
                           const char* description) {
    // The callback receives the texts of all repetitions together, in the order of the command
    // line, and that order later decides the pack numbers.
    return command
        ->add_option_function<std::vector<std::string>>(
            name,
            [&target](const std::vector<std::string>& texts) {
                for (const std::string& text : texts) {
                    target.push_back(PathFromText(text));
                }
            },
            description)
        ->type_name("FILE");
}

// The given exit codes replace the footer the command would otherwise take over from the app.
CLI::App* AddCommand(CLI::App& app, const char* name, const char* description,
                     const std::string& exitCodes) {
    CLI::App* command = app.add_subcommand(name, description);
    command->footer(exitCodes);
    return command;
}

// A check that reports, as the option's error, what `parse` throws for a value, naming the value.
template <typename Parse> CLI::Validator ParsedBy(Parse parse) {
    // CLI11 takes an empty result as valid and any other text as the error message. The parsed
    // value is dropped and the option keeps its text, so whoever uses the option parses it again.
    // An exception other than invalid_argument is not turned into an option error here.
    return CLI::Validator(
        [parse](std::string& value) -> std::string {
            try {
                parse(value);
                return {};
            } catch (const std::invalid_argument& error) {
                const std::string quoted = "\"" + value + "\"";
                const std::string problem = error.what();
                // The value is put in front only if the message does not quote it already. For the
                // value 1.x, a message "not a number" becomes "1.x" in quotes, a colon and "not a
                // number", while a message that contains "1.x" in quotes stays as it is.
                return problem.find(quoted) == std::string::npos ? quoted + ": " + problem
                                                                 : problem;
            }
        },
        "");
}

// A misspelt key would otherwise be written unseen beside the one it was meant to be.
void WarnOfUnknownVersionKey(const std::u16string& key) {
    if (brand::IsStandardVersionKey(key)) {
        return;
    }
    // The list is built from the same table of standard keys, so a key added there appears in the
    // warning as well.
    std::string known;
    for (const std::u16string_view standard : brand::kStandardVersionKeys) {
        known += (known.empty() ? "" : ", ") + brand::Utf8FromUtf16(standard);
    }
    // The key comes from the user and may hold anything the parser lets through, so it is escaped
    // before it is printed.
    PrintWarning("--version-string: " + brand::Printable(brand::Utf8FromUtf16(key)) +
                 " is not one of the standard keys (" + known + "); it is written as given");
}

void RefuseRepeatedVersionKeys(const brand::BrandOptions& o) {
    // Keys are compared exactly, so two that differ only in letter case count as different ones.
    std::set<std::u16string> keys;
    for (const std::string& text : o.versionStrings) {
        // Each text has already passed the option's own check, so it splits into a key and a value
        // here without an error.
        const std::u16string key = brand::ParseVersionString(text).first;
        // insert reports false for a key already in the set. ProductName=A followed by
        // ProductName=B therefore stops at the second, and the message quotes that text. A
        // ValidationError is one of CLI11's parse errors, so it is reported like any other mistake
        // on the command line.
        if (!keys.insert(key).second) {
            throw CLI::ValidationError("--version-string",
                                       "the key of \"" + text + "\" is given more than once");
        }
        WarnOfUnknownVersionKey(key);
    }
}

void DeclareBranding(CLI::App* c, brand::BrandOptions& o) {
    const std::string group = "Branding";
    AddFileOption(c, "--icon", o.icon,
                  "Replaces the launcher's icon with every image of this .ico file (bitmap or PNG, "
                  "16 to 256 pixels, each entry with bytes of its own)")
        ->group(group);
    // One check serves both version options. It only tests the text, which stays a string in the
    // options.
    const auto versionCheck = ParsedBy([](const std::string& v) { brand::ParseVersionNumber(v); });
    c->add_option("--file-version", o.fileVersion,
                  "The file version A.B.C.D, also as the FileVersion string (alone, it is the "
                  "product version too)")
        ->type_name("A.B.C.D")
        ->check(versionCheck)
        ->group(group);
    c->add_option("--product-version", o.productVersion,
                  "The product version A.B.C.D, also as the ProductVersion string (alone, it is "
                  "the file version too)")
        ->type_name("A.B.C.D")
        ->check(versionCheck)
        ->group(group);
    // The target is a list, and CLI11 would let such an option take several arguments in a row.
    // Without extra arguments each --version-string takes exactly one, and whatever follows is
    // parsed on its own.
    c->add_option("--version-string", o.versionStrings,
                  "Sets one string of the version block (CompanyName, FileDescription, "
                  "LegalCopyright, ProductName, ...); repeat for each. Strings not given keep "
                  "the launcher's values. No control characters; another key is written with a "
                  "warning")
        ->type_name("KEY=VALUE")
        ->check(ParsedBy([](const std::string& v) { brand::ParseVersionString(v); }))
        ->allow_extra_args(false)
        ->group(group);
    // The accepted levels come from the branding code's own table, so the two cannot drift apart.
    // No filter is given to IsMember, so a level must be typed in exactly the listed case.
    std::vector<std::string> levels(brand::kExecutionLevels.begin(), brand::kExecutionLevels.end());
    c->add_option("--execution-level", o.executionLevel,
                  "The rights the setup asks for when it starts; the launcher's own manifest asks "
                  "for asInvoker, the user's own")
        ->type_name("LEVEL")
        ->check(CLI::IsMember(levels))
        ->group(group);
    AddFileOption(c, "--manifest", o.manifest,
                  "Replaces the launcher's whole manifest with this XML file (an <assembly>, at "
                  "most 1 MiB)")
        ->group(group);
    // Called when the options of this command have been converted and checked, which is the
    // earliest point at which all the keys can be compared. A check on the option itself sees one
    // value at a time and could not find a repetition.
    c->parse_complete_callback([&o] { RefuseRepeatedVersionKeys(o); });
}

void DeclareBuild(CLI::App& app, CommandLine& line) {
    BuildOptions& o = line.build;
    // Must come before --level is declared: capture_default_str copies the value the variable has
    // at that moment into the help.
    o.level = encoder::kDefaultLevel;
    // The pointer is kept in the CommandLine so that RunChosenCommand can ask whether this command
    // was parsed. The file names, thread counts and memory figures in the text are typed by hand
    // and have to follow any change in the encoder or the stub search.
    CLI::App* c = line.buildCommand = AddCommand(
        app, "build",
        "Write a setup executable: a copy of the launcher stub with the payload as its MYRES "
        "resources. The four named files become packed blocks (compressed unless --store); each "
        "--pack file becomes a numbered pack (PACK1, PACK2, ..., numbered in hexadecimal) that "
        "the launcher writes unchanged as the files 1, 2, .... The same inputs always give the "
        "same bytes. The output appears only once complete. Memory: within 3 times the payload "
        "and 1 GiB at every level. In step with each named block: its file, its "
        "stream, 0.25 to 0.5 bytes per byte for far repeats and then the check's copy; fixed: "
        "about 0.4 GB at levels 1-6, 0.9 GB at 7-9 and 1.1 GB at 10 with its 6 threads (61 MB "
        "each; a few hundred KB at 1-9, up to 16 threads).",
        kBuildExitCodes);
    AddFileOption(c, "--stub", o.stub,
                  "The launcher to copy (default: setup.exe beside this tool, then "
                  "../share/setup-pack/setup.exe)");
    AddFileOption(c, "--logo", o.logo, "Becomes logo.bmp");
    // The only payload file that must be given; the other named files and the packs may be left
    // out.
    AddFileOption(c, "--install", o.install, "The installer the launcher starts, Install.exe")
        ->required();
    AddFileOption(c, "--settings", o.settings, "Becomes Settings");
    AddFileOption(c, "--uninstall", o.uninstall, "Becomes UnInstall.exe");
    // As with --version-string, one argument per option, so that an argument after a pack's file
    // is not taken for another pack.
    AddFileOption(c, "--pack", o.packs,
                  "A numbered pack; repeat the option, in order, for each one")
        ->allow_extra_args(false);
    AddFileOption(c, "-o,--output", o.output, "The setup executable to write")->required();
    // Kept in a variable because --store has to name the option it excludes. The range includes
    // both of its ends.
    CLI::Option* level =
        c->add_option("--level", o.level, "Compression: 1 is the fastest, 10 the smallest")
            ->type_name("N")
            ->check(CLI::Range(encoder::kMinLevel, encoder::kMaxLevel))
            ->capture_default_str();
    // Giving --store together with --level is an error. With --store alone, the level stays at its
    // default.
    c->add_flag("--store", o.store, "Store the named files without compression")->excludes(level);
    c->add_flag("--pass-through", o.passThrough,
                "Build on the pass-through launcher (setup-passthrough.exe, found like the "
                "default one, or the --stub given, which must be one): it hands the installer "
                "its own command line after the program name and ends with the installer's exit "
                "code");
    DeclareBranding(c, o.brand);
}

void DeclareList(CLI::App& app, CommandLine& line) {
    // Unlike the other commands, list has two output forms, and the flag for JSON is all that
    // chooses between them.
    CLI::App* c = line.listCommand = AddCommand(
        app, "list",
        "Show every payload resource of a setup executable: the file the launcher writes from it, "
        "stored or compressed, packed and unpacked size, ratio, and whether its CRC-32 and stream "
        "checksum hold; then the branding, with the execution level Windows reads (inside "
        "trustInfo/security/requestedPrivileges) and every control character in the file's text "
        "escaped, and the launcher it carries (default or pass-through, by the mark in the "
        "image). Exits 0 whenever the file can be read; verify judges the faults.",
        kListExitCodes);
    // A name without dashes makes a positional argument, so the path is given bare after the
    // command.
    AddFileOption(c, "SETUP", line.list.setup, "The setup executable")->required();
    c->add_flag("--json", line.list.json,
                "Print JSON for programs instead of a table. A SETUP path that is not UTF-8 "
                "appears with U+FFFD for each invalid byte, and its bytes in hex as setup_hex");
}

void DeclareVerify(CLI::App& app, CommandLine& line) {
    // The limits in this text are plain words and not taken from constants, so a changed limit in
    // the checks needs a change here too.
    CLI::App* c = line.verifyCommand = AddCommand(
        app, "verify",
        "Check a setup executable: every packed block's CRC-32, a full decode of each compressed "
        "block to exactly its unpacked size with its stream checksum, the installer block "
        "present, and numbered packs without a gap (the launcher stops at the first missing "
        "number), and every name found by the loader's own search of the resource directory as "
        "stored (names out of order hide entries from it). Prints one message per fault and "
        "exits 1 if there is any. Memory: the file, at most about ten times its size more for "
        "its resource directory, and one block at a time: its unpacked size (at most 1792 MiB, "
        "more "
        "than the launcher can allocate is a fault), taken only once its stream is known to "
        "decode to exactly that. list and extract need the same, and take time in step with the "
        "file's size; the first 100 faults are printed, then how many more there are.",
        kVerifyExitCodes);
    AddFileOption(c, "SETUP", line.verify.setup, "The setup executable")->required();
}

void DeclareExtract(CLI::App& app, CommandLine& line) {
    ExtractOptions& o = line.extract;
    CLI::App* c = line.extractCommand = AddCommand(
        app, "extract",
        "Write the files the launcher would write, under the same names, into DIR (made if "
        "needed), without running anything. Numbered packs are written up to the first missing "
        "number, as the launcher does. A damaged block is reported and its file is not written; "
        "the other files still are, and the exit code is 1. Existing files are left alone, and "
        "nothing is written, unless --force is given.",
        kExtractExitCodes);
    // Positional arguments are filled in the order they are declared: in "extract a.exe out",
    // a.exe becomes the setup and out the directory. Swapping these two lines would swap their
    // meaning.
    AddFileOption(c, "SETUP", o.setup, "The setup executable")->required();
    // The last argument replaces the type name FILE, so that the help shows a directory.
    AddFileOption(c, "DIR", o.directory, "Where to write the files", "DIR")->required();
    c->add_flag("--force", o.force, "Replace files that already exist");
}

} // namespace

// Settings that the commands take over, such as the formatter, have to be made before the Declare
// functions run, because CLI11 copies them when a subcommand is added.
void DeclareCommandLine(CLI::App& app, CommandLine& line) {
    app.name(std::string(kToolName));
    app.description("Builds self-extracting setup executables for 32-bit Windows from the launcher "
                    "stub and the payload files, and lists, verifies and extracts built ones.");
    app.footer(kToolExitCodes);
    // Inherited by the commands as they are added: a "/" argument is a path, on Windows too.
    app.allow_windows_style_options(false);
    // Zero means that no terminal width is known, for example when the help is sent to a file, and
    // the default width is used.
    const std::size_t columns = StandardOutputColumns();
    app.formatter(std::make_shared<WrappingFormatter>(columns != 0 ? columns : kDefaultColumns));
    app.set_version_flag("--version", std::string(kToolName) + " " + SETUP_PACK_VERSION);
    // Exactly one command has to be given; none or two is a usage error. RunChosenCommand relies
    // on this for its last case.
    app.require_subcommand(1);
    DeclareBuild(app, line);
    DeclareList(app, line);
    DeclareVerify(app, line);
    DeclareExtract(app, line);
}

// Needs DeclareCommandLine and a successful parse of the same CommandLine first, since the command
// pointers are set there. The result is the exit code of the command that ran.
int RunChosenCommand(const CommandLine& line) {
    if (line.buildCommand->parsed()) {
        return RunBuild(line.build);
    }
    if (line.listCommand->parsed()) {
        return RunList(line.list);
    }
    if (line.verifyCommand->parsed()) {
        return RunVerify(line.verify);
    }
    // With exactly one command required and the other three ruled out, only extract is left. A new
    // command needs its own test above this line, or it would run as extract.
    return RunExtract(line.extract);
}

} // namespace setup_pack
