#pragma once
// Reading a built setup executable for the commands that inspect one.
#include <filesystem>

#include "builder/cli/payload_survey.h"

namespace setup_pack {

// The payload of the setup executable at path. Throws ToolError naming the file when it cannot be
// read or is not a PE32 image whose resources can be parsed.
PayloadSurvey ReadSetupImage(const std::filesystem::path& path);

// The setup's own resources of the predefined, numbered types (icons, version block, manifest and
// so on; the payload type is named), as views into survey.image. Throws ToolError naming the file
// when their names would take more memory to copy than the file holds.
std::vector<pe::Resource> ReadLauncherResources(const std::filesystem::path& path,
                                                const PayloadSurvey& survey);

} // namespace setup_pack
