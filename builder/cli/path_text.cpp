/*
 * Converts between paths and UTF-8 text through char8_t strings, which std::filesystem takes as
 * UTF-8 whatever the code page.
 */
#include "builder/cli/path_text.h"

namespace setup_pack {

std::filesystem::path PathFromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace setup_pack
