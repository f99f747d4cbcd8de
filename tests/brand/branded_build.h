#pragma once
// The branded setup the builder-level tests make: a four-image icon, a file version, four
// version strings and the requireAdministrator execution level.
#include "tests/brand/icon_fixture.h"
#include "tests/builder/payload_files.h"

#include <string>
#include <utility>
#include <vector>

inline const std::vector<IconLook> kBrandIcon = {
    {16, false, 10}, {32, false, 20}, {48, false, 30}, {256, true, 40}};
inline const std::vector<std::pair<std::string, std::string>> kBrandStrings = {
    {"CompanyName", "Example Ltd"},
    {"FileDescription", "Example Product Setup"},
    {"LegalCopyright", "Copyright 2026 Example Ltd"},
    {"ProductName", "Example Product"},
};
inline constexpr const char* kBrandVersion = "2.5.0.17";
inline constexpr const char* kBrandLevel = "requireAdministrator";

struct BrandedBuild {
    fs::path setup;
    Payload payload;
    int exitCode = -1;
    std::string err;
};

// Writes the payload (one pack; the installer copied from `installer` when given) and the icon
// under dir/in, and builds dir/name with the branding options above.
BrandedBuild BuildBrandedSetup(const fs::path& dir, const std::string& name = "setup.exe",
                               const fs::path& installer = {});
