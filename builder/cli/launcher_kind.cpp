/*
 * Tells the launcher kinds apart by looking through an image's resources for one with the mark's
 * type and name, then comparing its text. An image without that resource, or with other text in
 * it, counts as the default launcher.
 */
#include "builder/cli/launcher_kind.h"

#include "pack/launcher_kind.h"

#include <algorithm>
#include <string_view>

namespace setup_pack {

namespace {

constexpr std::uint16_t kTypeRcData = 10;
constexpr std::string_view kPassThroughMark = LAUNCHER_KIND_PASS_THROUGH;

bool IsKindMark(const pe::Resource& resource) {
    return resource.type == pe::ResourceId(kTypeRcData) &&
           resource.name == pe::ResourceId(std::uint16_t(LAUNCHER_KIND_RESOURCE));
}

// The resource compiler may pad the mark with zeros; they are no part of it.
std::string_view MarkText(const pe::Resource& resource) {
    // The view points into the resource's own bytes and must not outlive them. Without a zero,
    // find returns the end and the whole data is the mark.
    std::span<const std::uint8_t> bytes = resource.data.bytes();
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    return {reinterpret_cast<const char*>(bytes.data()), std::size_t(end - bytes.begin())};
}

} // namespace

bool IsPassThroughLauncher(std::span<const pe::Resource> resources) {
    return std::any_of(resources.begin(), resources.end(), [](const pe::Resource& resource) {
        // Both must hold for the same resource; the text alone, under another type or name, does
        // not count.
        return IsKindMark(resource) && MarkText(resource) == kPassThroughMark;
    });
}

std::string LauncherKind(std::span<const pe::Resource> resources) {
    return IsPassThroughLauncher(resources) ? LAUNCHER_KIND_PASS_THROUGH : LAUNCHER_KIND_DEFAULT;
}

} // namespace setup_pack
