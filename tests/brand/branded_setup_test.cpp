// setup-pack build with the branding options, seen from the outside: what the setup holds read
// with the pe library, the toolchain's objdump and windres, and setup-pack list; reproducible
// bytes; a signed branded setup that verifies; and every bad icon, version argument and manifest
// refused with the file or option named and nothing written.
#include "builder/brand/icon_group.h"
#include "builder/brand/manifest.h"
#include "builder/brand/utf16.h"
#include "builder/brand/version_info.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"
#include "tests/brand/branded_build.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::vector<IconLook>& kIcon = kBrandIcon;
constexpr std::uint16_t kStubLanguage = 0x409;
using StringMap = std::map<std::string, std::string>;

// The check is non-fatal because the ASSERT macros return without a value and cannot stand in a
// function that returns one; after a failed build the test goes on.
BrandedBuild BuildBranded(const fs::path& dir, const std::string& name = "setup.exe") {
    BrandedBuild built = BuildBrandedSetup(dir, name);
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return built;
}

// Keeps the order in which ReadResources gives the entries, which the icon checks rely on to pair
// image i with look i. Without a match the list is empty, and a caller's at(0) then throws and
// fails the test.
std::vector<pe::Resource> ResourcesOf(const fs::path& image, std::uint16_t type) {
    std::vector<pe::Resource> found;
    for (pe::Resource& resource : pe::ReadResources(ReadBytes(image))) {
        if (resource.type == pe::ResourceId(type)) {
            found.push_back(std::move(resource));
        }
    }
    return found;
}

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string StubManifest() {
    return Text(ResourcesOf(LAUNCHER_STUB, pe::kTypeManifest).at(0).data);
}

nlohmann::json ListBranding(const fs::path& setup) {
    CommandResult list = RunTool({"list", "--json", setup.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    return nlohmann::json::parse(list.out)["branding"];
}

// Checks one setup through the resources read straight from the image, then through list, then
// through verify, so a value wrong in the setup and a value wrongly reported fail at different
// checks.
TEST(Branded, SetupHoldsTheIconVersionAndLevelGivenAndListShowsThem) {
    const BrandedBuild built = BuildBranded(FreshTestDirectory());

    const std::vector<pe::Resource> icons = ResourcesOf(built.setup, pe::kTypeIcon);
    // Stops the test on a wrong count, because the loops below index kIcon and icons together and
    // could run past the shorter one.
    ASSERT_EQ(icons.size(), kIcon.size()) << "the stub's own icon image is gone";
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Image ids count from 1 in the order of the icon file: the 16-pixel image has id 1 and
        // the 256-pixel one id 4.
        EXPECT_EQ(icons[i].name, pe::ResourceId(std::uint16_t(i + 1)));
        EXPECT_EQ(icons[i].language, pe::ResourceId(kStubLanguage));
        EXPECT_EQ(icons[i].data, IconImageData(kIcon[i]));
    }
    const std::vector<pe::Resource> groups = ResourcesOf(built.setup, pe::kTypeGroupIcon);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].language, pe::ResourceId(kStubLanguage));

    const brand::VersionInfo version =
        brand::ReadVersionInfo(ResourcesOf(built.setup, pe::kTypeVersion).at(0).data);
    EXPECT_EQ(brand::VersionText(brand::FileVersion(version)), "2.5.0.17");
    // Only --file-version was given, so the product version must have been taken from it.
    EXPECT_EQ(brand::VersionText(brand::ProductVersion(version)), "2.5.0.17");
    // Eight strings in all: these two version texts and two names, and the four of kBrandStrings
    // added below. The maps are compared whole, so a missing, extra or changed string fails.
    StringMap expected = {{"FileVersion", "2.5.0.17"},
                          {"ProductVersion", "2.5.0.17"},
                          {"InternalName", "setup"},
                          {"OriginalFilename", "setup.exe"}};
    for (const auto& [key, value] : kBrandStrings) {
        expected[key] = value;
    }
    StringMap strings;
    for (const auto& [key, value] : version.tables.at(0).strings) {
        strings[brand::Utf8FromUtf16(key)] = brand::Utf8FromUtf16(value);
    }
    EXPECT_EQ(strings, expected) << "keys not given keep the stub's values";

    const std::string manifest = Text(ResourcesOf(built.setup, pe::kTypeManifest).at(0).data);
    EXPECT_EQ(brand::ExecutionLevel(manifest), "requireAdministrator");
    // Comparing the whole text shows that the build made the same edit as WithExecutionLevel on
    // the stub's manifest and changed nothing else, which the level check alone would miss.
    EXPECT_EQ(manifest, brand::WithExecutionLevel(StubManifest(), "requireAdministrator"));

    const nlohmann::json listed = ListBranding(built.setup);
    ASSERT_EQ(listed["icons"].size(), kIcon.size()) << listed;
    for (std::size_t i = 0; i < kIcon.size(); ++i) {
        EXPECT_EQ(listed["icons"][i]["width"], kIcon[i].side);
        EXPECT_EQ(listed["icons"][i]["bytes"], icons[i].data.size());
    }
    EXPECT_EQ(listed["file_version"], "2.5.0.17");
    EXPECT_EQ(listed["version_strings"].get<StringMap>(), expected);
    EXPECT_EQ(listed["execution_level"], "requireAdministrator");
    EXPECT_TRUE(listed["problems"].empty()) << listed;

    CommandResult verify = RunTool({"verify", built.setup.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

// Uses the first setup as the stub of the second, so four old images meet one new one. Were only
// image 1 replaced, three old ones would stay and the count would be 4.
TEST(Branded, RebrandingABrandedSetupLeavesNoIconImageOfTheOldBehind) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild first = BuildBranded(dir, "first.exe");
    WriteBytes(dir / "small.ico", MakeIconFile({{24, false, 99}}));
    std::vector<std::string> arguments =
        BuildArguments(first.payload, dir / "second.exe", false, first.setup);
    arguments.insert(arguments.end(), {"--icon", (dir / "small.ico").string()});
    ASSERT_EQ(RunTool(arguments).exitCode, 0);
    const std::vector<pe::Resource> icons = ResourcesOf(dir / "second.exe", pe::kTypeIcon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].data, IconImageData({24, false, 99}));
    EXPECT_EQ(ListBranding(dir / "second.exe")["file_version"], "2.5.0.17")
        << "what the new build does not set stays as the stub had it";
}

// The two builds use separate directories but the same file name and options, so equal bytes also
// show that the directory leaves no trace in the setup. The comparison with an unbranded setup of
// the same payload guards against passing because the branding options had no effect.
TEST(Branded, SameOptionsGiveTheSameBytes) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild one = BuildBranded(dir / "one");
    const BrandedBuild two = BuildBranded(dir / "two");
    EXPECT_EQ(ReadBytes(one.setup), ReadBytes(two.setup));
    ASSERT_EQ(RunTool(BuildArguments(one.payload, dir / "plain.exe", false)).exitCode, 0);
    EXPECT_NE(ReadBytes(one.setup), ReadBytes(dir / "plain.exe"));
}

TEST(Branded, OneVersionAloneSetsBothAndAStringGivenWinsOverTheNumbersText) {
    const fs::path dir = FreshTestDirectory();
    std::vector<std::string> arguments =
        BuildArguments(WritePayload(dir / "in", 0), dir / "setup.exe", false);
    arguments.insert(arguments.end(), {"--product-version", "3.1.0.0", "--version-string",
                                       "ProductVersion=3.1 beta"});
    ASSERT_EQ(RunTool(arguments).exitCode, 0);
    const nlohmann::json listed = ListBranding(dir / "setup.exe");
    EXPECT_EQ(listed["file_version"], "3.1.0.0");
    EXPECT_EQ(listed["product_version"], "3.1.0.0");
    EXPECT_EQ(listed["version_strings"]["FileVersion"], "3.1.0.0");
    EXPECT_EQ(listed["version_strings"]["ProductVersion"], "3.1 beta");
}

// A setup built elsewhere may carry a version block or manifest setup-pack cannot read; list
// still lists it and says which part is damaged.
TEST(Branded, ListShowsWhatItCannotReadOfTheBrandingAndGoesOn) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild built = BuildBranded(dir);
    // Four bytes are too few for the three 16-bit fields a version block opens with, and the
    // manifest is a start tag without its end tag. The builder refuses such a manifest, so the pe
    // library puts them in.
    std::vector<pe::Resource> damaged = {
        {pe::kTypeVersion, std::uint16_t(1), kStubLanguage, 0, {0x10, 0x00, 0x34, 0x00}},
        {pe::kTypeManifest, std::uint16_t(1), kStubLanguage, 0, {'<', 'a', '>'}}};
    WriteBytes(dir / "damaged.exe", pe::ReplaceResources(ReadBytes(built.setup), damaged));

    const nlohmann::json listed = ListBranding(dir / "damaged.exe");
    EXPECT_EQ(listed["icons"].size(), kIcon.size());
    EXPECT_TRUE(listed["file_version"].is_null());
    EXPECT_TRUE(listed["execution_level"].is_null());
    ASSERT_EQ(listed["problems"].size(), 2u) << listed;
    EXPECT_EQ(listed["problems"][0].get<std::string>().rfind("version block: ", 0), 0u);
    EXPECT_EQ(listed["problems"][1].get<std::string>().rfind("manifest: ", 0), 0u);
    CommandResult table = RunTool({"list", (dir / "damaged.exe").string()});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("DAMAGED    manifest: "), std::string::npos) << table.out;
}

// A setup from anyone may carry text meant to fake lines of the listing on a terminal, and a
// decoy execution level where Windows does not read it: list shows the level Windows runs with,
// says where another stands, and prints every control character escaped.
TEST(Branded, ListShowsTheLevelWindowsReadsAndNoTextThatCouldForgeALine) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild built = BuildBranded(dir);
    const Bytes image = ReadBytes(built.setup);
    brand::VersionInfo version;
    for (const pe::Resource& resource : pe::ReadResources(image)) {
        if (resource.type == pe::ResourceId(pe::kTypeVersion)) {
            version = brand::ReadVersionInfo(resource.data);
        }
    }
    // The builder refuses control characters in --version-string, so the library sets this text.
    // Printed raw, its newline would start a line that looks like an execution level row, and the
    // escape sequence would hide text after it.
    brand::SetVersionString(version, u"ProductVersion", u"1.0.0.0\nEXECUTION  asInvoker\x1b[8m");
    // The first requestedExecutionLevel sits directly under the assembly element and is the decoy;
    // the one under trustInfo, security and requestedPrivileges is what counts. Taking the first
    // match in the text would report asInvoker.
    const std::string manifest =
        "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'>"
        "<requestedExecutionLevel level='asInvoker'/>"
        "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v3'><security><requestedPrivileges>"
        "<requestedExecutionLevel level='requireAdministrator'/>"
        "</requestedPrivileges></security></trustInfo></assembly>";
    const std::vector<pe::Resource> forged = {
        {pe::kTypeVersion, std::uint16_t(1), kStubLanguage, 0, brand::WriteVersionInfo(version)},
        {pe::kTypeManifest, std::uint16_t(1), kStubLanguage, 0,
         Bytes(manifest.begin(), manifest.end())}};
    WriteBytes(dir / "forged.exe", pe::ReplaceResources(image, forged));

    const CommandResult table = RunTool({"list", (dir / "forged.exe").string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // Each control character comes out as four visible characters: newline as \x0A, escape as
    // \x1B. The newline that ends the expected text is a real one, so nothing follows the value in
    // its row.
    EXPECT_NE(table.out.find("1.0.0.0\\x0AEXECUTION  asInvoker\\x1B[8m\n"), std::string::npos)
        << table.out;
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
    // The words themselves do appear within the ProductVersion row; only a match straight after a
    // newline would be a forged row.
    EXPECT_EQ(table.out.find("\nEXECUTION  asInvoker"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nEXECUTION  requireAdministrator\n"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("DAMAGED    manifest: 1 requestedExecutionLevel element(s) outside"),
              std::string::npos)
        << table.out;
    const nlohmann::json listed = ListBranding(dir / "forged.exe");
    EXPECT_EQ(listed["execution_level"], "requireAdministrator");
    // JSON has its own escaping, so after parsing the value is the raw text again and must not
    // carry the table's escapes.
    EXPECT_EQ(listed["version_strings"]["ProductVersion"], "1.0.0.0\nEXECUTION  asInvoker\x1b[8m");
}

// A key outside the standard ones is written as given, with a warning that shows the standard
// ones, so that a misspelt key does not go unseen.
TEST(Branded, AnUnknownVersionKeyIsWrittenWithAWarningNamingTheStandardKeys) {
    const fs::path dir = FreshTestDirectory();
    std::vector<std::string> arguments =
        BuildArguments(WritePayload(dir / "in", 0), dir / "setup.exe", false);
    arguments.insert(arguments.end(), {"--version-string", "CompnyName=Example Ltd"});
    const CommandResult build = RunTool(arguments);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_NE(build.err.find("CompnyName is not one of the standard keys (Comments, CompanyName, "),
              std::string::npos)
        << build.err;
    EXPECT_EQ(ListBranding(dir / "setup.exe")["version_strings"]["CompnyName"], "Example Ltd");
}

// Builds twice to the same path, so the second run also has to replace the first setup. Without a
// level option the given text must arrive byte for byte, although it names no execution level
// itself.
TEST(Branded, AManifestGivenReplacesTheWholeManifestAndTakesTheLevel) {
    const fs::path dir = FreshTestDirectory();
    const Payload payload = WritePayload(dir / "in", 0);
    const std::string own = "<?xml version=\"1.0\"?>\n<assembly xmlns=\"urn:schemas-microsoft-com:"
                            "asm.v1\" manifestVersion=\"1.0\">\n  <description>own</description>"
                            "\n</assembly>\n";
    WriteBytes(dir / "own.manifest", Bytes(own.begin(), own.end()));
    const std::pair<std::vector<std::string>, std::string> kCases[] = {
        {{}, own},
        {{"--execution-level", "highestAvailable"},
         brand::WithExecutionLevel(own, "highestAvailable")},
    };
    for (const auto& [more, expected] : kCases) {
        std::vector<std::string> arguments = BuildArguments(payload, dir / "setup.exe", false);
        arguments.insert(arguments.end(), {"--manifest", (dir / "own.manifest").string()});
        arguments.insert(arguments.end(), more.begin(), more.end());
        ASSERT_EQ(RunTool(arguments).exitCode, 0);
        // 24 is RT_MANIFEST. Exactly one entry shows that the given manifest took the place of the
        // stub's and was not added beside it.
        const std::vector<pe::Resource> manifests = ResourcesOf(dir / "setup.exe", 24);
        ASSERT_EQ(manifests.size(), 1u);
        EXPECT_EQ(Text(manifests[0].data), expected);
    }
}

// The level is checked in the stub and again in a setup built from it without branding options,
// since the build could change the manifest on the way.
TEST(DefaultLauncher, AsksForAsInvokerAndNamesTheSystemsItKnows) {
    const std::string manifest = StubManifest();
    EXPECT_EQ(brand::ExecutionLevel(manifest), "asInvoker");
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(manifest, std::regex("name=\"Microsoft\\.Windows\\.Common-"
                                                       "Controls\" version=\"6\\.0\\.0\\.0\"")));
    std::set<std::string> systems;
    // Matches lower-case ids in this exact spelling only, so an entry written otherwise counts as
    // missing. The iterator keeps a pointer to the expression, which must therefore outlive the
    // loop.
    const std::regex supported("<supportedOS Id=\"(\\{[0-9a-f-]+\\})\"/>");
    for (std::sregex_iterator it(manifest.begin(), manifest.end(), supported), end; it != end;
         ++it) {
        systems.insert((*it)[1]);
    }
    const std::set<std::string> kSystems = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
    };
    EXPECT_EQ(systems, kSystems);
    const fs::path dir = FreshTestDirectory();
    ASSERT_EQ(
        RunTool(BuildArguments(WritePayload(dir / "in", 0), dir / "plain.exe", false)).exitCode, 0);
    EXPECT_EQ(ListBranding(dir / "plain.exe")["execution_level"], "asInvoker");
}

// What objdump -p shows of the icon resources: the data size of each, in id order.
std::vector<std::uint32_t> DumpedIconSizes(const std::string& dump) {
    const std::regex type(R"(^[0-9a-f]+   Entry: ID: (0x[0-9a-f]+),)");
    const std::regex leaf(R"(Leaf: Addr: 0x[0-9a-f]+, Size: (?:0x)?([0-9a-f]+),)");
    std::vector<std::uint32_t> sizes;
    std::istringstream lines(dump);
    std::string line, current;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, type)) {
            // The type holds until the next type line, so the leaves under 0x000003 (RT_ICON) are
            // taken and those of other types, the icon group included, are passed over.
            current = m[1];
        } else if (current == "0x000003" && std::regex_search(line, m, leaf)) {
            // Sizes are in hex: the 16-pixel image's 1128 bytes appear as 468.
            sizes.push_back(std::uint32_t(std::stoul(m[1], nullptr, 16)));
        }
    }
    return sizes;
}

// What windres shows when it turns the setup back into a resource script.
struct Decompiled {
    std::string fileVersion;
    StringMap strings;
    std::vector<std::pair<int, std::uint32_t>> icons; // side, bytes
    std::string level;
};

Decompiled Decompile(const std::string& script) {
    const std::regex fileVersion(R"(^ FILEVERSION (\d+), (\d+), (\d+), (\d+))");
    // The re delimiter is needed because the pattern holds a closing parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex value(R"re(^\s+VALUE "([^"]+)", "(.*)"$)re");
    // One entry of the icon group: width, height, colours and a reserved byte as three-digit octal
    // escapes, then planes, bit depth and the byte count in hex.
    const std::regex icon(R"re("\\(\d{3})\\(\d{3})\\\d{3}\\\d{3}", \d+, \d+, 0x([0-9a-f]+)L)re");
    // A quote inside a string of a resource script is written twice, hence the doubled quotes
    // around the level.
    const std::regex level(R"re(level=""(\w+)"")re");
    Decompiled found;
    std::istringstream lines(script);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, fileVersion)) {
            found.fileVersion = std::string(m[1]) + "." + std::string(m[2]) + "." +
                                std::string(m[3]) + "." + std::string(m[4]);
        } else if (std::regex_search(line, m, value)) {
            found.strings[m[1]] = m[2];
        } else if (std::regex_search(line, m, icon)) {
            // A side takes one byte in the icon group, so 256 is stored as 0. Read in octal, 020
            // gives 16, 060 gives 48, and 000 is turned into 256.
            const int side = std::stoi(m[1], nullptr, 8);
            found.icons.emplace_back(side == 0 ? 256 : side, std::stoul(m[3], nullptr, 16));
        } else if (std::regex_search(line, m, level)) {
            found.level = m[1];
        }
    }
    return found;
}

// Compares list with tools from outside the project, so that a mistake shared by the builder's own
// writer and reader does not go unseen.
TEST(Branded, ObjdumpAndWindresReadBackWhatListShows) {
    const BrandedBuild built = BuildBranded(FreshTestDirectory());
    const nlohmann::json listed = ListBranding(built.setup);

    CommandResult dump = RunCommand({MINGW_OBJDUMP, "-p", built.setup.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<std::uint32_t> listedSizes;
    std::vector<std::pair<int, std::uint32_t>> listedIcons;
    for (const nlohmann::json& icon : listed["icons"]) {
        listedSizes.push_back(icon["bytes"]);
        listedIcons.emplace_back(icon["width"], icon["bytes"]);
    }
    ASSERT_EQ(listedSizes.size(), kIcon.size());
    EXPECT_EQ(DumpedIconSizes(dump.out), listedSizes) << dump.out;

    CommandResult script = RunCommand({MINGW_WINDRES, "-i", built.setup.string(), "-O", "rc"});
    ASSERT_EQ(script.exitCode, 0) << script.err;
    const Decompiled decompiled = Decompile(script.out);
    EXPECT_EQ(decompiled.fileVersion, listed["file_version"]);
    EXPECT_EQ(decompiled.strings, listed["version_strings"].get<StringMap>());
    EXPECT_EQ(decompiled.icons, listedIcons);
    EXPECT_EQ(decompiled.level, listed["execution_level"]);
}

// Signing appends a certificate table; the branded setup must verify and still read the same.
TEST(Branded, SignedSetupVerifies) {
    const fs::path dir = FreshTestDirectory();
    const BrandedBuild built = BuildBranded(dir);
    const fs::path key = dir / "key.pem", certificate = dir / "cert.pem",
                   signedSetup = dir / "signed.exe";
    CommandResult made = RunCommand({OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                     "-keyout", key.string(), "-out", certificate.string(), "-days",
                                     "2", "-subj", "/CN=setup-pack brand test"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    CommandResult sign = RunCommand({OSSLSIGNCODE, "sign", "-certs", certificate.string(), "-key",
                                     key.string(), "-n", "Example Product", "-in",
                                     built.setup.string(), "-out", signedSetup.string()});
    ASSERT_EQ(sign.exitCode, 0) << sign.out << sign.err;
    // The certificate signed itself, so it is also given as the authority to check against.
    CommandResult check = RunCommand(
        {OSSLSIGNCODE, "verify", "-in", signedSetup.string(), "-CAfile", certificate.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("Signature verification: ok"), std::string::npos) << check.out;
    EXPECT_EQ(RunTool({"verify", signedSetup.string()}).exitCode, 0);
    EXPECT_EQ(ListBranding(signedSetup), ListBranding(built.setup));
}

// One refused build. Exit code 2 goes with a bad option value and 3 with a bad or missing file,
// and the test reads subject as an option or a file accordingly.
struct BadBranding {
    // Also becomes the test's name, so it must be unique in kBad and free of spaces and
    // punctuation.
    const char* label;
    // Arguments after the standard build's, given the test's directory where they may make files.
    std::function<std::vector<std::string>(const fs::path& dir)> arguments;
    int exitCode;
    const char* subject; // a file relative to the directory, or an option
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadBranding. Without it a case would be printed as raw bytes.
void PrintTo(const BadBranding& c, std::ostream* out) {
    *out << c.label;
}

std::string Made(const fs::path& path, const Bytes& content) {
    WriteBytes(path, content);
    return path.string();
}

std::string MadeText(const fs::path& path, const std::string& text) {
    return Made(path, Bytes(text.begin(), text.end()));
}

// Changes one byte of an otherwise valid icon file. The file starts with a 6-byte header, with the
// image count at offset 4, followed by 16-byte entries that hold the data size at +8 and the data
// offset at +12.
Bytes DamagedIcon(std::size_t at, std::uint8_t value) {
    Bytes icon = MakeIconFile(kIcon);
    icon[at] = value;
    return icon;
}

// The arguments are functions because this table is built before any test runs, when no test
// directory exists yet; each makes its files when called.
const BadBranding kBad[] = {
    {"IconThatIsText",
     [](const fs::path& d) {
         return std::vector<std::string>{"--icon", MadeText(d / "in/text.ico", "not an icon")};
     },
     3, "in/text.ico", "not a usable icon file: not an icon file"},
    {"IconWithoutImages",
     [](const fs::path& d) {
         // Clears the low byte of the image count, turning 4 images into 0.
         return std::vector<std::string>{"--icon", Made(d / "in/none.ico", DamagedIcon(4, 0))};
     },
     3, "in/none.ico", "not a usable icon file: the icon file holds no images"},
    {"IconEntryOutsideTheFile",
     [](const fs::path& d) {
         // Byte 15 of an entry is the top byte of its data offset, so 0x40 moves the offset to 1
         // GiB or beyond. Entry 1 is the 32x32 image, called image 2 in the message; its size
         // stays true: 40 + 32*32*4 + 32*4 = 4264.
         return std::vector<std::string>{
             "--icon", Made(d / "in/far.ico", DamagedIcon(IconEntryOffset(1) + 15, 0x40))};
     },
     3, "in/far.ico", "image 2: its 4264 bytes at offset"},
    {"IconSizeNotItsData",
     [](const fs::path& d) {
         // Changes the low byte of the data size: 1128 is 0x468 and becomes 0x410, or 1040. The
         // bitmap needs a 40-byte header, 16*16*4 = 1024 bytes of pixels and 16*4 = 64 bytes of
         // mask, so the entry falls 88 bytes short.
         return std::vector<std::string>{
             "--icon", Made(d / "in/short.ico", DamagedIcon(IconEntryOffset(0) + 8, 0x10))};
     },
     3, "in/short.ico", "image 1: its 16x16 bitmap needs 1128 bytes"},
    {"IconMissing",
     [](const fs::path& d) {
         return std::vector<std::string>{"--icon", (d / "in/gone.ico").string()};
     },
     3, "in/gone.ico", "no such file"},
    {"FileVersionOfThreeNumbers",
     [](const fs::path&) {
         return std::vector<std::string>{"--file-version", "1.2.3"};
     },
     2, "--file-version", "\"1.2.3\" has 3 numbers"},
    {"ProductVersionOver65535",
     [](const fs::path&) {
         // 65535 is the limit because each of the four numbers is stored in 16 bits.
         return std::vector<std::string>{"--product-version", "1.2.3.70000"};
     },
     2, "--product-version", "70000 is over 65535"},
    {"FileVersionOfAnotherForm",
     [](const fs::path&) {
         return std::vector<std::string>{"--file-version", "v1.2.3.4"};
     },
     2, "--file-version", "not a version of the form A.B.C.D"},
    {"VersionStringWithoutValue",
     [](const fs::path&) {
         return std::vector<std::string>{"--version-string", "CompanyName"};
     },
     2, "--version-string", "is not of the form KEY=VALUE"},
    {"VersionStringWithoutKey",
     [](const fs::path&) {
         return std::vector<std::string>{"--version-string", "=Example"};
     },
     2, "--version-string", "has no key"},
    {"VersionStringKeyTwice",
     [](const fs::path&) {
         return std::vector<std::string>{"--version-string", "ProductName=A", "--version-string",
                                         "ProductName=B"};
     },
     2, "--version-string", "is given more than once"},
    {"VersionStringWithAControlCharacter",
     [](const fs::path&) {
         return std::vector<std::string>{"--version-string", "ProductVersion=1.0\n\x1b[8m"};
     },
     2, "--version-string", "the string ProductVersion holds a control character"},
    {"VersionStringLongerThanTheBlockHolds",
     [](const fs::path&) {
         // A version block gives its own length in 16 bits. As UTF-16, 40000 characters take 80000
         // bytes, over the 65535 such a field can hold.
         return std::vector<std::string>{"--version-string", "Comments=" + std::string(40000, 'x')};
     },
     2, "--version-string", "the string Comments is longer than a version block can hold"},
    {"VersionStringsThatFitAloneButNotTogether",
     [](const fs::path&) {
         // Each string takes 60000 bytes and fits in a block by itself, but the two take 120000.
         // The refusal has to name both keys, as neither alone is at fault.
         return std::vector<std::string>{"--version-string", "Comments=" + std::string(30000, 'x'),
                                         "--version-string",
                                         "LegalTrademarks=" + std::string(30000, 'y')};
     },
     2, "--version-string",
     "Comments and LegalTrademarks do not fit together with the launcher's own strings: the "
     "version block would take "},
    {"ManifestLargerThanAManifestMayBe",
     [](const fs::path& d) {
         const std::string path = MadeText(d / "in/large.manifest", "<assembly/>");
         fs::resize_file(path, 1024 * 1024 + 1);
         return std::vector<std::string>{"--manifest", path};
     },
     3, "in/large.manifest", "too large"},
    {"UnknownExecutionLevel",
     [](const fs::path&) {
         return std::vector<std::string>{"--execution-level", "admin"};
     },
     2, "--execution-level", "admin not in"},
    {"ManifestNotWellFormed",
     [](const fs::path& d) {
         return std::vector<std::string>{
             "--manifest",
             MadeText(d / "in/bad.manifest", "<assembly>\n  <trustInfo>\n</assembly>")};
     },
     3, "in/bad.manifest",
     "not a usable manifest: line 3, column 3: an end tag that does not close <trustInfo>"},
    {"ManifestNotAnAssembly",
     [](const fs::path& d) {
         return std::vector<std::string>{"--manifest",
                                         MadeText(d / "in/config.manifest", "<configuration/>")};
     },
     3, "in/config.manifest", "the root element is <configuration>"},
    {"ManifestMissing",
     [](const fs::path& d) {
         return std::vector<std::string>{"--manifest", (d / "in/gone.manifest").string()};
     },
     3, "in/gone.manifest", "no such file"},
};

class BadBrandings : public ::testing::TestWithParam<BadBranding> {};

TEST_P(BadBrandings, AreRefusedNamingTheFileOrOptionAndWriteNothing) {
    const BadBranding& c = GetParam();
    const fs::path dir = FreshTestDirectory();
    const Payload payload = WritePayload(dir / "in", 0);
    // Holds the output alone, as the payload and the files of the cases go under in. Any name
    // found here afterwards, even a partly written file's, was left by the tool.
    fs::create_directories(dir / "out");
    std::vector<std::string> arguments = BuildArguments(payload, dir / "out/setup.exe", false);
    for (const std::string& argument : c.arguments(dir)) {
        arguments.push_back(argument);
    }
    CommandResult run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // A file is named by its full path, joined from dir just as the case joins it so that the
    // spellings agree; an option is named as typed.
    const std::string subject = c.exitCode == 3 ? (dir / c.subject).string() : c.subject;
    EXPECT_NE(run.err.find(subject + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    EXPECT_TRUE(FileNames(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBrandings, ::testing::ValuesIn(kBad),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
