// build, then list, verify and extract: every input comes back byte for byte under the name the
// launcher gives it, for stored and compressed blocks and for 0, 1 and 17 numbered packs.
#include "tests/builder/payload_cases.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The launcher asks for the packs by number in upper-case hexadecimal.
const std::vector<std::string> kSeventeenPackNames = {
    "PACK1", "PACK2", "PACK3", "PACK4", "PACK5", "PACK6", "PACK7",  "PACK8", "PACK9",
    "PACKA", "PACKB", "PACKC", "PACKD", "PACKE", "PACKF", "PACK10", "PACK11"};

class RoundTrip : public ::testing::TestWithParam<PayloadCase> {};

// Packs are expected verbatim whatever store says, so their prefix is tested before the flag is
// looked at.
std::string ExpectedKind(const std::string& name, bool store) {
    if (name.starts_with("PACK")) {
        return "verbatim";
    }
    // The uninstaller is noise: the encoder keeps it stored even when asked to compress.
    return store || name == "UNINSTALL" ? "stored" : "compressed";
}

// A failed ASSERT in here returns from this function only; the calling test goes on to verify and
// extract.
void ExpectListing(const nlohmann::json& listing, const Payload& payload, bool store) {
    std::vector<std::string> expectedNames = {"LOGO", "INSTALL", "SETTINGS", "UNINSTALL"};
    // Takes as many pack names as there are packs, so a payload may hold at most seventeen. One
    // pack gives the four fixed names and then PACK1.
    expectedNames.insert(expectedNames.end(), kSeventeenPackNames.begin(),
                         kSeventeenPackNames.begin() + long(payload.packs.size()));
    const std::vector<fs::path> inputs = {payload.logo, payload.install, payload.settings,
                                          payload.uninstall};
    // Fatal, because the loop below indexes the resources by position and the const operator[] of
    // the JSON library does not check the range.
    ASSERT_EQ(listing["resources"].size(), expectedNames.size());
    EXPECT_TRUE(listing["faults"].empty()) << listing["faults"];
    for (std::size_t i = 0; i < expectedNames.size(); ++i) {
        const nlohmann::json& entry = listing["resources"][i];
        const std::string& name = expectedNames[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(entry["name"], name);
        EXPECT_EQ(entry["kind"], ExpectedKind(name, store));
        EXPECT_TRUE(entry["extracted"]);
        // Indexes 0 to 3 are the named inputs and the packs follow: i = 5 is packs[1], the empty
        // PACK2.
        fs::path input = i < inputs.size() ? inputs[i] : payload.packs[i - inputs.size()];
        EXPECT_EQ(entry["unpacked_size"], fs::file_size(input));
        // Packs get no CRC check here; their content is compared after extraction.
        if (i < inputs.size()) {
            EXPECT_TRUE(entry["crc32_ok"]);
        }
        if (entry["kind"] == "compressed") {
            EXPECT_EQ(entry["stream_checksum"], "ok");
            // Strictly smaller, even for the 300 bytes of settings.
            EXPECT_LT(entry["packed_size"], entry["unpacked_size"]);
        }
    }
}

TEST_P(RoundTrip, GivesBackEveryInputUnderTheLaunchersNames) {
    const PayloadCase& c = GetParam();
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", c.packs);
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunTool(BuildArguments(payload, setup, c.store));
    // Fatal, since the later commands all need the finished setup. The verify result below is not,
    // so extraction is still tried when verification fails.
    ASSERT_EQ(build.exitCode, 0) << build.err;

    CommandResult list = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    ExpectListing(nlohmann::json::parse(list.out), payload, c.store);

    CommandResult verify = RunTool({"verify", setup.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;

    CommandResult extract = RunTool({"extract", setup.string(), (dir / "out").string()});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    std::map<std::string, fs::path> expected = ExpectedFiles(payload);
    std::vector<std::string> expectedNames;
    for (const auto& [name, input] : expected) {
        expectedNames.push_back(name);
        EXPECT_EQ(ReadBytes(dir / "out" / name), ReadBytes(input)) << name;
    }
    // Catches extra files, which the loop above cannot see. Both lists are sorted as text, so with
    // seventeen packs "10" comes before "2".
    EXPECT_EQ(FileNames(dir / "out"), expectedNames);
}

// The case label ends each test's name, and through it the name of its scratch directory, so the
// cases do not share files.
INSTANTIATE_TEST_SUITE_P(Payloads, RoundTrip, PayloadCases(), PayloadCaseName);

// The two builds differ only in the output name, so a path or a random value that found its way
// into the setup would show.
TEST(Reproducibility, TheSameInputsGiveIdenticalBytes) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 17);
    for (const char* name : {"first.exe", "second.exe"}) {
        CommandResult build = RunTool(BuildArguments(payload, dir / name, false));
        ASSERT_EQ(build.exitCode, 0) << build.err;
    }
    EXPECT_EQ(ReadBytes(dir / "first.exe"), ReadBytes(dir / "second.exe"));
}

// The setup with seventeen packs serves as the stub for one with a single pack. Equality with a
// build from the plain launcher proves that the other sixteen packs are gone and that they left no
// gap or change in layout.
TEST(Rebuild, FromABuiltSetupKeepsNoStalePayload) {
    fs::path dir = FreshTestDirectory();
    Payload many = WritePayload(dir / "many", 17);
    Payload few = WritePayload(dir / "few", 1);
    ASSERT_EQ(RunTool(BuildArguments(many, dir / "many.exe", false)).exitCode, 0);
    ASSERT_EQ(RunTool(BuildArguments(few, dir / "few.exe", false, dir / "many.exe")).exitCode, 0);
    ASSERT_EQ(RunTool(BuildArguments(few, dir / "fresh.exe", false)).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "few.exe"), ReadBytes(dir / "fresh.exe"));
}

} // namespace
