#pragma once
// Which launcher a setup or a stub carries, told by the mark in its own resources.
#include "builder/pe/resource.h"

#include <span>
#include <string>

namespace setup_pack {

// "pass-through" for an image marked as the pass-through launcher; "default" for any other, the
// default launcher carrying no mark.
std::string LauncherKind(std::span<const pe::Resource> resources);

bool IsPassThroughLauncher(std::span<const pe::Resource> resources);

} // namespace setup_pack
