/*
 * Runs the builder tool once with the icon, version and level options and one version-string
 * option per pair, and returns the exit code and error text unjudged, so the caller must check
 * them.
 */
#include "tests/brand/branded_build.h"

#include "tests/builder/tool_run.h"

BrandedBuild BuildBrandedSetup(const fs::path& dir, const std::string& name,
                               const fs::path& installer) {
    BrandedBuild built;
    built.setup = dir / name;
    built.payload = WritePayload(dir / "in", 1, installer);
    const fs::path icon = dir / "in/product.ico";
    WriteBytes(icon, MakeIconFile(kBrandIcon));
    std::vector<std::string> arguments = BuildArguments(built.payload, built.setup, false);
    arguments.insert(arguments.end(), {"--icon", icon.string(), "--file-version", kBrandVersion,
                                       "--execution-level", kBrandLevel});
    for (const auto& [key, value] : kBrandStrings) {
        // The pair ProductName and Example Product becomes the one argument ProductName=Example
        // Product.
        arguments.insert(arguments.end(), {"--version-string", key + "=" + value});
    }
    CommandResult run = RunTool(arguments);
    built.exitCode = run.exitCode;
    built.err = run.err;
    return built;
}
