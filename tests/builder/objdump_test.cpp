// An independent reader of the built executable, the toolchain's objdump, sees the launcher's own
// resources kept and the payload entries that setup-pack list reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "builder/pe/headers.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/setup_crafting.h"
#include "tests/builder/tool_run.h"

namespace {

struct DumpedResources {
    std::vector<std::string> numericTypes;             // "0x00000e" and so on
    std::map<std::string, std::uint32_t> payloadSizes; // MYRES entries: name -> data size
};

// Reads the resource directory part of `objdump -p`: type entries, then below MYRES the name
// entries, each followed (after its language entry) by a leaf with the data size.
DumpedResources ParseResourceDump(const std::string& dump) {
    const std::regex typeId(R"(^[0-9a-f]+   Entry: ID: (0x[0-9a-f]+),)");
    const std::regex typeName(R"(^[0-9a-f]+   Entry: name: \[[^\]]*\]: (\w+),)");
    const std::regex entryName(R"(^[0-9a-f]+     Entry: name: \[[^\]]*\]: (\w+),)");
    const std::regex leafSize(R"(Leaf: Addr: 0x[0-9a-f]+, Size: (?:0x)?([0-9a-f]+),)");
    DumpedResources found;
    std::istringstream lines(dump);
    std::string line, type, name;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, typeId)) {
            type = m[1];
            found.numericTypes.push_back(type);
        } else if (std::regex_search(line, m, typeName)) {
            type = m[1];
        } else if (std::regex_search(line, m, entryName)) {
            name = m[1];
        } else if (type == "MYRES" && std::regex_search(line, m, leafSize)) {
            found.payloadSizes[name] = std::uint32_t(std::stoul(m[1], nullptr, 16));
        }
    }
    return found;
}

TEST(Objdump, ShowsTheLaunchersResourcesAndThePayloadThatListReports) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 3);
    fs::path setup = dir / "setup.exe";
    ASSERT_EQ(RunTool(BuildArguments(payload, setup, false)).exitCode, 0);

    CommandResult dump = RunCommand({MINGW_OBJDUMP, "-p", setup.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    DumpedResources dumped = ParseResourceDump(dump.out);
    for (const char* type :
         {"0x000003", "0x00000e", "0x000010", "0x000018"}) // icon, group, version, manifest
        EXPECT_EQ(std::count(dumped.numericTypes.begin(), dumped.numericTypes.end(), type), 1)
            << type << "\n"
            << dump.out;

    CommandResult list = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::map<std::string, std::uint32_t> listed;
    nlohmann::json listing = nlohmann::json::parse(list.out);
    for (const nlohmann::json& entry : listing["resources"])
        listed[entry["name"]] = entry["resource_size"];
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_EQ(dumped.payloadSizes, listed) << dump.out;
}

// A setup of a small installer built from `stub`.
fs::path BuildWithStub(const fs::path& dir, const Bytes& stub) {
    WriteBytes(dir / "stub.exe", stub);
    WriteBytes(dir / "install", Bytes(3000, 'i'));
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunTool({"build", "--stub", (dir / "stub.exe").string(), "--install",
                                   (dir / "install").string(), "-o", setup.string()});
    if (build.exitCode != 0)
        throw std::runtime_error("build failed: " + build.err);
    return setup;
}

// A stub that keeps its COFF symbol and string tables (not stripped) names sections "/4" and so
// on; the output drops those tables with everything after the sections, so its names must stand
// on their own for binutils to read it.
TEST(Objdump, ReadsASetupBuiltFromAStubWithLongSectionNames) {
    fs::path setup = BuildWithStub(FreshTestDirectory(), StubWithLongSectionName());

    CommandResult headers = RunCommand({MINGW_OBJDUMP, "-h", setup.string()});
    EXPECT_EQ(headers.exitCode, 0) << headers.err;
    EXPECT_NE(headers.out.find("a_long_s"), std::string::npos) << headers.out;
    CommandResult resources = RunCommand({MINGW_OBJDUMP, "-p", setup.string()});
    EXPECT_EQ(resources.exitCode, 0) << resources.err;
    EXPECT_EQ(ParseResourceDump(resources.out).payloadSizes.count("INSTALL"), 1u) << resources.out;
}

// Replacing the stub's last section, its resource section, in place would erase a debug directory
// that a linker put after the resource tree.
TEST(StubLayout, ADataDirectoryInTheResourceSectionSurvivesTheBuild) {
    fs::path setup = BuildWithStub(FreshTestDirectory(), StubWithDebugDirectoryInResources());

    const Bytes image = ReadBytes(setup);
    const auto headers = pe::detail::ParseHeaders(image);
    const std::string expected = kDebugDirectoryBytes;
    const auto kept =
        pe::detail::MapRva(headers, image, kDebugDirectoryRva, expected.size(), "debug directory");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), expected);
    EXPECT_EQ(RunTool({"verify", setup.string()}).exitCode, 0);
}

} // namespace
