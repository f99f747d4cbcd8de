// Which launcher a setup carries: build --pass-through picks the pass-through launcher, refuses a
// stub that is not one, and list tells the two apart by the mark in the image, not by a name.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Leaves the exit code unjudged, so one helper serves the builds that must succeed and the one
// that must be refused. The installer lands beside the output; a second build in the same
// directory rewrites it from the same arguments.
CommandResult BuildOn(const fs::path& stub, const fs::path& output, bool passThrough) {
    fs::path installer = output.parent_path() / "installer.exe";
    WriteBytes(installer, CompressibleText(4096, 1));
    std::vector<std::string> arguments{
        "build", "--stub", stub.string(), "--install", installer.string(), "-o", output.string()};
    if (passThrough) {
        arguments.push_back("--pass-through");
    }
    return RunTool(arguments);
}

// Takes the kind from the JSON and then requires the table to print the same one, so each call
// also checks that the two forms agree. The expectations here don't stop the test: if list prints
// no JSON, the parse throws and the test fails there.
std::string ListedKind(const fs::path& setup) {
    CommandResult table = RunTool({"list", setup.string()});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    CommandResult json = RunTool({"list", "--json", setup.string()});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    std::string kind = nlohmann::json::parse(json.out).at("launcher").get<std::string>();
    // The newlines on both sides pin the whole line, so "default" with anything after it would not
    // match.
    EXPECT_NE(table.out.find("\nLAUNCHER   " + kind + "\n"), std::string::npos) << table.out;
    return kind;
}

TEST(LauncherKind, ListTellsTheLaunchersApartByTheirMarkNotTheirName) {
    fs::path dir = FreshTestDirectory();
    // The names are swapped, so that only the image itself can tell.
    ASSERT_EQ(BuildOn(PASS_THROUGH_STUB, dir / "setup.exe", true).exitCode, 0);
    ASSERT_EQ(BuildOn(LAUNCHER_STUB, dir / "setup-passthrough.exe", false).exitCode, 0);
    EXPECT_EQ(ListedKind(dir / "setup.exe"), "pass-through");
    EXPECT_EQ(ListedKind(dir / "setup-passthrough.exe"), "default");
}

TEST(LauncherKind, PassThroughRefusesAStubThatIsNotThePassThroughLauncher) {
    fs::path dir = FreshTestDirectory();
    // The test above builds with this same stub and exits 0 without the flag, so the refusal comes
    // from asking for pass-through.
    CommandResult refused = BuildOn(LAUNCHER_STUB, dir / "setup.exe", true);
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find("not the pass-through launcher"), std::string::npos) << refused.err;
    // The directory is fresh, so a setup.exe here could only come from the refused build.
    EXPECT_FALSE(fs::exists(dir / "setup.exe"));
}

// Installed as the package does it: the tool in bin, both launchers in share/setup-pack.
TEST(LauncherKind, PassThroughFindsItsLauncherWhereTheDefaultOneIs) {
    fs::path dir = FreshTestDirectory();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "share/setup-pack");
    fs::copy_file(SETUP_PACK_TOOL, dir / "bin/setup-pack");
    fs::copy_file(LAUNCHER_STUB, dir / "share/setup-pack/setup.exe");
    fs::copy_file(PASS_THROUGH_STUB, dir / "share/setup-pack/setup-passthrough.exe");
    fs::path installer = dir / "installer.exe";
    WriteBytes(installer, CompressibleText(4096, 2));
    // Both builds share one layout and pass no --stub, so the flag alone decides the launcher:
    // false must list as "default", true as "pass-through".
    for (bool passThrough : {false, true}) {
        fs::path output = dir / (passThrough ? "pass.exe" : "plain.exe");
        std::vector<std::string> command{(dir / "bin/setup-pack").string(),
                                         "build",
                                         "--install",
                                         installer.string(),
                                         "-o",
                                         output.string()};
        if (passThrough) {
            command.push_back("--pass-through");
        }
        // RunCommand, because the program to start is the copy in bin.
        CommandResult built = RunCommand(command);
        ASSERT_EQ(built.exitCode, 0) << built.err;
        EXPECT_EQ(ListedKind(output), passThrough ? "pass-through" : "default");
    }
}

} // namespace
