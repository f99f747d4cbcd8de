#pragma once
// The four commands. Each returns its exit code (exit_codes.h) and throws ToolError for an input or
// output it cannot use; main turns that into a message and kExitInputOutput.
#include "builder/brand/branding.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace setup_pack {

struct BuildOptions {
    std::optional<std::filesystem::path> stub; // the launcher installed with the tool by default
    std::optional<std::filesystem::path> logo;
    std::filesystem::path install;
    std::optional<std::filesystem::path> settings;
    std::optional<std::filesystem::path> uninstall;
    std::vector<std::filesystem::path> packs; // Pack1, Pack2, ... in this order
    std::filesystem::path output;
    int level = 0; // set by main to the encoder's default
    bool store = false;
    bool passThrough = false; // the launcher that hands on its command line and exit code
    brand::BrandOptions brand;
};

struct ListOptions {
    std::filesystem::path setup;
    bool json = false;
};

struct VerifyOptions {
    std::filesystem::path setup;
};

struct ExtractOptions {
    std::filesystem::path setup;
    std::filesystem::path directory;
    bool force = false;
};

int RunBuild(const BuildOptions& options);
int RunList(const ListOptions& options);
int RunVerify(const VerifyOptions& options);
int RunExtract(const ExtractOptions& options);

} // namespace setup_pack
