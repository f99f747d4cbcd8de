// Hostile icon files, group icons, version blocks and manifests. Each reader must either succeed
// or throw std::invalid_argument; anything else (another exception, a crash, a sanitizer report, a
// hang) is a fault. What reads successfully must also survive the builder's own use of it: icon
// images make a group that reads back with their sizes, a version block written again reads back
// the same, and a manifest given any execution level stays well-formed and asks for that level.
#include "builder/brand/icon_file.h"
#include "builder/brand/icon_group.h"
#include "builder/brand/manifest.h"
#include "builder/brand/version_info.h"
#include "builder/brand/xml.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string_view>

namespace {

void CheckIcon(std::span<const std::uint8_t> data) {
    std::vector<brand::IconImage> images;
    try {
        images = brand::ParseIconFile(data);
    } catch (const std::invalid_argument&) {
        return;
    }
    const std::vector<brand::IconGroupEntry> group =
        brand::ReadIconGroup(brand::MakeIconGroup(images, 1));
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (group.at(i).width != images[i].width || group[i].bytes != images[i].data.size()) {
            std::abort();
        }
    }
}

void CheckVersion(std::span<const std::uint8_t> data) {
    brand::VersionInfo info;
    brand::Bytes written;
    try {
        brand::ReadIconGroup(data);
    } catch (const std::invalid_argument&) {
    }
    try {
        info = brand::ReadVersionInfo(data);
        written = brand::WriteVersionInfo(info);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (brand::ReadVersionInfo(written) != info) {
        std::abort();
    }
}

void CheckManifest(std::string_view text) {
    try {
        brand::CheckManifest(text);
    } catch (const std::invalid_argument&) {
        return;
    }
    for (const std::string_view level : brand::kExecutionLevels) {
        const std::string edited = brand::WithExecutionLevel(text, level);
        if (brand::ExecutionLevel(edited) != std::string(level)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckIcon(bytes);
    CheckVersion(bytes);
    CheckManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
