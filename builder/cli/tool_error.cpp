#include "builder/cli/tool_error.h"

namespace setup_pack {

void FailWithFile(const std::filesystem::path& path, const std::string& problem) {
    throw ToolError(path.string() + ": " + problem);
}

} // namespace setup_pack
