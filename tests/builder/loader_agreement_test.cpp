// Under Wine, for a table of crafted setups: the Windows loader, asked for each payload name as the
// launcher asks (FindResourceA on the setup mapped as a program), finds exactly the resources that
// setup-pack says the launcher extracts, with the same bytes, and verify passes only where the
// loader finds every payload resource that is stored.
#include "builder/pe/resource_writer.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/setup_crafting.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Name -> size of what the loader found, its bytes left in dump/NAME.
std::map<std::string, std::uint64_t> LoaderFinds(const fs::path& setup, const fs::path& dump) {
    fs::create_directories(dump);
    CommandResult run = RunCommand({WINE_RUN, FIND_PAYLOAD, WinePath(setup), WinePath(dump)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    std::map<std::string, std::uint64_t> found;
    std::istringstream lines(run.out);
    std::string word, name;
    std::uint64_t size = 0;
    while (lines >> word >> name >> size) {
        if (word == "found") {
            found[name] = size;
        }
    }
    return found;
}

pe::Resource PayloadResource(const std::string& name, const Bytes& content) {
    return {pe::NamedId("MYRES"), pe::NamedId(name), pe::kLanguageNeutral, 0, content};
}

pe::Resource Verbatim(const std::string& name, const std::string& content) {
    return PayloadResource(name, Bytes(content.begin(), content.end()));
}

struct Row {
    const char* label;
    bool sound; // what verify must say, and so what the loader must find: everything stored
    std::function<Bytes(const Bytes& built)> craft;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label;
}

const Row kRows[] = {
    {"Sound", true, [](const Bytes& built) { return built; }},
    {"NamesReversed", false,
     [](const Bytes& built) {
         Bytes image = built;
         ReverseNamedEntries(image, PayloadNameTable(image));
         FixChecksum(image);
         return image;
     }},
    {"SecondTreeWhereTheLoaderReads", true,
     [](const Bytes& built) {
         return WithSecondTreeBeforeResources(
             built, {PayloadResource("INSTALL", StoredBlock("abc")), Verbatim("PACK1", "seen")});
     }},
    {"PackGap", false,
     [](const Bytes&) {
         const Bytes stub = ReadBytes(LAUNCHER_STUB);
         return pe::ReplaceResources(
             stub, std::vector<pe::Resource>{PayloadResource("INSTALL", StoredBlock("abc")),
                                             Verbatim("PACK1", "one"), Verbatim("PACK3", "three")});
     }},
    {"NameStoredTwice", false,
     [](const Bytes& built) {
         Bytes image = built;
         const std::u16string pack13 = u"PACK13";
         auto at = std::search(image.begin(), image.end(),
                               reinterpret_cast<const std::uint8_t*>(pack13.data()),
                               reinterpret_cast<const std::uint8_t*>(pack13.data() + 6));
         at[10] = '2'; // PACK12 twice, side by side in the table's order
         FixChecksum(image);
         return image;
     }},
};

class LoaderAgreement : public ::testing::TestWithParam<Row> {};

TEST_P(LoaderAgreement, VerifyAndExtractSeeWhatTheLoaderFinds) {
    const Row& row = GetParam();
    fs::path dir = FreshTestDirectory();
    fs::path built = BuildTestSetup(dir, 19, true);
    fs::path setup = dir / "crafted.exe";
    WriteBytes(setup, row.craft(ReadBytes(built)));

    const std::map<std::string, std::uint64_t> found = LoaderFinds(setup, dir / "loader");
    CommandResult list = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::map<std::string, std::uint64_t> extracted;
    std::map<std::string, std::string> files;
    const nlohmann::json resources = nlohmann::json::parse(list.out)["resources"];
    for (const nlohmann::json& entry : resources) {
        if (entry["extracted"]) {
            extracted[entry["name"]] = entry["resource_size"];
            files[entry["name"]] = entry["file"];
        }
    }
    EXPECT_EQ(extracted, found) << list.out;

    CommandResult verify = RunTool({"verify", setup.string()});
    EXPECT_EQ(verify.exitCode, row.sound ? 0 : 1) << verify.err;
    EXPECT_EQ(found.size() == resources.size(), row.sound) << list.out;

    CommandResult extract = RunTool({"extract", setup.string(), (dir / "out").string()});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    for (const auto& [name, file] : files) {
        if (name.starts_with("PACK")) {
            EXPECT_EQ(ReadBytes(dir / "out" / file), ReadBytes(dir / "loader" / name)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CraftedSetups, LoaderAgreement, ::testing::ValuesIn(kRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
