#pragma once
// Reading a built setup executable for the commands that inspect one.
#include "builder/cli/file_io.h"
#include "builder/cli/payload_survey.h"

#include <filesystem>
#include <string_view>

namespace setup_pack {

// The whole file, once its headers, read first, show a PE32 GUI program whose sections the file
// holds. Throws ToolError naming the file and, after refusal, what it is instead.
Bytes ReadLauncherFile(const std::filesystem::path& path, std::string_view refusal);

inline constexpr std::string_view kNoPayload =
    "no payload resources, so not a setup built by setup-pack";

// The payload of the setup executable at path, with a warning when it holds none. Throws ToolError
// naming the file when it cannot be read or is not a PE32 image whose resources can be parsed.
PayloadSurvey ReadSetupImage(const std::filesystem::path& path);

// The first of the setup's own resources of each predefined, numbered type (icon group, version
// block, manifest and so on; the payload type is named), as views into survey.image, from the
// directory the survey has read.
std::vector<pe::Resource> ReadLauncherResources(const PayloadSurvey& survey);

} // namespace setup_pack
