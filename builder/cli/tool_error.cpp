/*
 * Joins a file's path and its problem into the message ToolError carries.
 */
#include "builder/cli/tool_error.h"

#include "builder/cli/path_text.h"

namespace setup_pack {

void FailWithFile(const std::filesystem::path& path, const std::string& problem) {
    throw ToolError(PathText(path) + ": " + problem);
}

} // namespace setup_pack
