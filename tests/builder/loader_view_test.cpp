// verify, extract and build judged by what the Windows loader does with a setup: names the loader's
// search cannot find, section data where the loader reads it, tables that cannot count their
// entries, and listings of setups whose path is not UTF-8.
#include "builder/pe/resource_reader.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/setup_crafting.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::string Contains(const std::string& text, const std::string& part) {
    return text.find(part) == std::string::npos ? "missing \"" + part + "\" in: " + text : "";
}

TEST(LoaderView, NamesOutOfOrderFailVerifyAndExtractWritesOnlyWhatTheLoaderFinds) {
    fs::path dir = FreshTestDirectory();
    fs::path setup = BuildTestSetup(dir, 19, true); // 23 payload resources
    ASSERT_EQ(RunTool({"verify", setup.string()}).exitCode, 0);
    Bytes image = ReadBytes(setup);
    ReverseNamedEntries(image, PayloadNameTable(image));
    FixChecksum(image);
    fs::path reversed = dir / "reversed.exe";
    WriteBytes(reversed, image);

    CommandResult verify = RunTool({"verify", reversed.string()});
    EXPECT_EQ(verify.exitCode, 1) << verify.out << verify.err;
    EXPECT_EQ(Contains(verify.err, "the names of MYRES are out of the order the loader's search "
                                   "needs"),
              "");
    EXPECT_EQ(Contains(verify.err, "INSTALL: stored, but the loader's search does not find it"),
              "");
    // Over the reversed table the search finds only the middle entry, a pack after PACK1, so
    // the launcher finds nothing to extract, as the loader under Wine does (see the Wine table of
    // these setups). As for a gap in the packs, extract writes what the launcher would and warns.
    CommandResult extract = RunTool({"extract", reversed.string(), (dir / "out").string()});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(Contains(extract.err, "LOGO: stored, but the loader's search does not find it"), "");
    EXPECT_EQ(FileNames(dir / "out"), std::vector<std::string>{});
}

// In front of the resource section, where the loader starts reading it, another tree with other
// bytes; the stored raw pointer leads past it to the tree the setup was built with.
TEST(LoaderView, ExtractWritesTheContentThatTheLoaderMaps) {
    fs::path dir = FreshTestDirectory();
    WriteBytes(dir / "hidden", Bytes{'h', 'i', 'd', 'd', 'e', 'n'});
    fs::path built = dir / "built.exe";
    ASSERT_EQ(RunTool(StoredSinglePackBuild(dir / "hidden", dir / "hidden", built)).exitCode, 0);
    const std::vector<pe::Resource> seen{
        {pe::NamedId("MYRES"), pe::NamedId("INSTALL"), pe::kLanguageNeutral, 0, StoredBlock("abc")},
        {pe::NamedId("MYRES"), pe::NamedId("PACK1"), pe::kLanguageNeutral, 0,
         Bytes{'s', 'e', 'e', 'n'}}};
    fs::path shifted = dir / "shifted.exe";
    WriteBytes(shifted, WithSecondTreeBeforeResources(ReadBytes(built), seen));

    CommandResult extract = RunTool({"extract", shifted.string(), (dir / "out").string()});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(ReadBytes(dir / "out" / "1"), (Bytes{'s', 'e', 'e', 'n'}));
    EXPECT_EQ(ReadBytes(dir / "out" / "Install.exe"), (Bytes{'a', 'b', 'c'}));
}

// The payload type's table counts its names in 16 bits: the installer and 65,534 packs fill it.
TEST(LoaderView, BuildRefusesMorePacksThanTheDirectoryCounts) {
    fs::path dir = FreshTestDirectory();
    WriteBytes(dir / "i", Bytes{'i'});
    WriteBytes(dir / "p", Bytes{'p'});
    for (const int packs : {65534, 65535}) {
        SCOPED_TRACE(packs);
        // Relative names keep the command line within the system's limit.
        std::vector<std::string> command{SETUP_PACK_TOOL, "build",     "--stub", LAUNCHER_STUB,
                                         "--store",       "--install", "i",      "-o",
                                         "setup.exe"};
        for (int i = 0; i < packs; ++i) {
            command.push_back("--pack");
            command.push_back("p");
        }
        fs::remove(dir / "setup.exe");
        CommandResult build = RunIn(dir, command);
        if (packs == 65534) {
            ASSERT_EQ(build.exitCode, 0) << build.err;
            CommandResult verify = RunTool({"verify", (dir / "setup.exe").string()});
            EXPECT_EQ(verify.exitCode, 0) << verify.err.substr(0, 2000);
            EXPECT_EQ(Contains(verify.out, "ok, 65535 payload resources intact"), "");
        } else {
            EXPECT_EQ(build.exitCode, 3);
            EXPECT_EQ(Contains(build.err, "a table holds at most 65535 of each kind"), "");
            EXPECT_FALSE(fs::exists(dir / "setup.exe"));
        }
    }
}

TEST(LoaderView, ListJsonNamesASetupWhosePathIsNotUtf8) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 1);
    fs::path setup = dir / "caf\xE9.exe";
    ASSERT_EQ(RunTool(BuildArguments(payload, setup, false)).exitCode, 0);

    CommandResult list = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    nlohmann::json document = nlohmann::json::parse(list.out);
    const std::string shown = document["setup"];
    EXPECT_TRUE(shown.ends_with("/caf\xEF\xBF\xBD.exe")) << shown;
    std::string hex;
    for (unsigned char c : setup.string()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", unsigned(c));
        hex += digits;
    }
    EXPECT_EQ(document["setup_hex"], hex);
    EXPECT_EQ(document["resources"].size(), 5u);
}

} // namespace
