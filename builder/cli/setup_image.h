#pragma once
// Reading a built setup executable for the commands that inspect one.
#include <filesystem>

#include "builder/cli/payload_survey.h"

namespace setup_pack {

// The payload of the setup executable at path. Throws ToolError naming the file when it cannot be
// read or is not a PE32 image whose resources can be parsed.
PayloadSurvey ReadSetupImage(const std::filesystem::path& path);

// The first of the setup's own resources of each predefined, numbered type (icon group, version
// block, manifest and so on; the payload type is named), as views into survey.image, from the
// directory the survey has read.
std::vector<pe::Resource> ReadLauncherResources(const PayloadSurvey& survey);

} // namespace setup_pack
