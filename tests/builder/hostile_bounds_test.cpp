// setup-pack on crafted files made to cost it far more time or memory than their size: each is
// read, listed or refused under an address-space limit of the documented bound (the file and at
// most about ten times its size more), in time within a wide bound linear in the file's size.
// The tool is a build without sanitizers, whose shadow memory no such limit allows.
#include "tests/builder/limited_run.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"
#include "tests/pe/hostile_images.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kMemoryPerInputByte = 10;
// Each row takes well under a second at these sizes on an idle machine; the bound leaves room for
// a loaded one, and the quadratic readers these rows caught took from 20 s to minutes.
constexpr double kSecondsAtLeast = 10;
constexpr double kSecondsPerMegabyte = 1;

struct Row {
    const char* label;
    const char* input; // a file of pe_test::HostileInputs, or the sparse "huge.manifest"
    std::vector<std::string> arguments; // "IN" stands for the input, "DIR" for the directory
    int exitCode;
    const char* shown; // in the output or the error
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label;
}

const std::vector<std::string> kBuild = {"build", "--install", "DIR/install", "-o", "DIR/out.exe"};

std::vector<std::string> Build(std::vector<std::string> more) {
    more.insert(more.begin(), kBuild.begin(), kBuild.end());
    return more;
}

const Row kRows[] = {
    {"VerifyOfAnOrderFaultPerDirectory", "out_of_order.exe", {"verify", "IN"}, 1, "more faults"},
    // Language entries of eight bytes each, the most entries per byte: a listing that reads the
    // directory a second time, or keeps a record of each entry, passes the bound.
    {"ListOfMillionsOfIdEntries", "shared_stub.exe", {"list", "IN"}, 0, "EXECUTION"},
    {"ListJsonOfUnreachablePayloadNames",
     "unreachable.exe",
     {"list", "--json", "IN"},
     0,
     "more faults"},
    {"ListOfALargeManifest", "large_manifest.exe", {"list", "IN"}, 0, "asInvoker"},
    {"ListOfAManifestOfManyAttributes", "attributes.exe", {"list", "IN"}, 0, "not requested"},
    {"VerifyOfManySectionsAndEntries",
     "many_sections.exe",
     {"verify", "IN"},
     1,
     "INSTALL: missing"},
    {"BuildWithAStubOfSharedDataEntries", "shared_stub.exe", Build({"--stub", "IN"}), 3,
     "add up to more than the file holds"},
    {"BuildWithAnIconOfOneImageNamedOften", "shared.ico",
     Build({"--stub", LAUNCHER_STUB, "--icon", "IN"}), 3, "overlap those of image 1"},
    // A stub's own manifest has no size limit, unlike one given with --manifest, so it holds
    // enough edits for one that moves the rest of the text each time to take minutes.
    {"BuildSettingTheLevelOfAStubsManyLevelElements", "levels_stub.exe",
     Build({"--stub", "IN", "--execution-level", "requireAdministrator"}), 0, "1 payload resource"},
    {"BuildWithAManifestTooLargeToRead", "huge.manifest",
     Build({"--stub", LAUNCHER_STUB, "--manifest", "IN"}), 3, "too large"},
};

std::vector<std::string> Resolved(const Row& row, const fs::path& dir, const fs::path& input) {
    std::vector<std::string> arguments;
    for (std::string argument : row.arguments) {
        if (argument == "IN") {
            argument = input.string();
        } else if (argument.starts_with("DIR/")) {
            argument = (dir / argument.substr(4)).string();
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// The crafted input of the row, written to dir; a manifest sparse file of 1 GiB costs no disk.
fs::path WriteInput(const fs::path& dir, const std::string& name) {
    const fs::path path = dir / name;
    if (name == "huge.manifest") {
        return SparseFile(path, 1024 * kMiB);
    }
    for (const pe_test::HostileInput& input : pe_test::HostileInputs()) {
        if (input.file == name) {
            WriteBytes(path, input.make());
            return path;
        }
    }
    ADD_FAILURE() << "no crafted input " << name;
    return path;
}

class HostileInputs : public ::testing::TestWithParam<Row> {};

TEST_P(HostileInputs, StayWithinTheMemoryBoundAndALinearTime) {
    const Row& row = GetParam();
    const fs::path dir = FreshTestDirectory();
    WriteBytes(dir / "install", Bytes(1000, 'i'));
    const fs::path input = WriteInput(dir, row.input);
    // A sparse input is never read, so only what is read counts.
    const std::uint64_t size = row.input == std::string("huge.manifest") ? 0 : fs::file_size(input);
    const std::vector<std::string> arguments = Resolved(row, dir, input);

    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = RunLimited(kToolBaseline + kMemoryPerInputByte * size, arguments);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(result.exitCode, row.exitCode) << result.err.substr(0, 2000);
    EXPECT_NE((result.out + result.err).find(row.shown), std::string::npos)
        << result.out.substr(0, 2000) << result.err.substr(0, 2000);
    EXPECT_LT(taken.count(), kSecondsAtLeast + kSecondsPerMegabyte * double(size) / kMiB);
    EXPECT_LT(result.out.size() + result.err.size(), 1 * kMiB)
        << "faults are capped, not one per entry";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInputs, ::testing::ValuesIn(kRows),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
