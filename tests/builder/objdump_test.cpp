// An independent reader of the built executable, the toolchain's objdump, sees the launcher's own
// resources kept, the payload entries that setup-pack list reports, and the stub's sections left
// as they were with only the resource section, the last one, replaced.
#include "builder/pe/headers.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/setup_crafting.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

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

// A compressed setup with `packs` numbered packs; throws when setup-pack fails.
fs::path BuildSetup(int packs) {
    return BuildTestSetup(FreshTestDirectory(), packs, false);
}

TEST(Objdump, ShowsTheLaunchersResourcesAndThePayloadThatListReports) {
    fs::path setup = BuildSetup(3);

    CommandResult dump = RunCommand({MINGW_OBJDUMP, "-p", setup.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    DumpedResources dumped = ParseResourceDump(dump.out);
    for (const char* type :
         {"0x000003", "0x00000e", "0x000010", "0x000018"}) { // icon, group, version, manifest
        EXPECT_EQ(std::count(dumped.numericTypes.begin(), dumped.numericTypes.end(), type), 1)
            << type << "\n"
            << dump.out;
    }

    CommandResult list = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::map<std::string, std::uint32_t> listed;
    nlohmann::json listing = nlohmann::json::parse(list.out);
    for (const nlohmann::json& entry : listing["resources"]) {
        listed[entry["name"]] = entry["resource_size"];
    }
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
    if (build.exitCode != 0) {
        throw std::runtime_error("build failed: " + build.err);
    }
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

struct DumpedSection {
    std::string name;
    std::uint32_t size, address, fileOffset;
    bool operator==(const DumpedSection&) const = default;
};

// The section table of `objdump -h`: "  0 .text  00001f80  00401000  00401000  00000400  2**2".
std::vector<DumpedSection> DumpSections(const fs::path& image) {
    CommandResult dump = RunCommand({MINGW_OBJDUMP, "-h", image.string()});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    const std::regex row(R"(^\s*\d+ (\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+))");
    std::vector<DumpedSection> sections;
    std::istringstream lines(dump.out);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, row)) {
            sections.push_back({m[1], std::uint32_t(std::stoul(m[2], nullptr, 16)),
                                std::uint32_t(std::stoul(m[3], nullptr, 16)),
                                std::uint32_t(std::stoul(m[4], nullptr, 16))});
        }
    }
    return sections;
}

TEST(Objdump, ASetupIsTheStubWithItsLastSectionTheNewResources) {
    fs::path setup = BuildSetup(2);

    std::vector<DumpedSection> stub = DumpSections(LAUNCHER_STUB);
    std::vector<DumpedSection> written = DumpSections(setup);
    ASSERT_FALSE(stub.empty());
    ASSERT_EQ(stub.back().name, ".rsrc");
    ASSERT_EQ(written.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end() - 1, written.begin()));
    const DumpedSection& resources = written.back();
    EXPECT_EQ(resources.name, ".rsrc");
    EXPECT_EQ(resources.address, stub.back().address);
    EXPECT_GT(resources.size, stub.back().size);
    // Nothing after the resources but their padding to the file alignment.
    constexpr std::uint32_t kFileAlignment = 512;
    EXPECT_EQ(fs::file_size(setup), resources.fileOffset + (resources.size + kFileAlignment - 1) /
                                                               kFileAlignment * kFileAlignment);
}

} // namespace
