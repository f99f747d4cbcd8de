/*
 * Puts the tool's name and the severity in front of messages, and words counts for them.
 */
#include "builder/cli/messages.h"

#include <iostream>

namespace setup_pack {

void PrintError(std::string_view message) {
    std::cerr << kToolName << ": error: " << message << '\n';
}

void PrintWarning(std::string_view message) {
    std::cerr << kToolName << ": warning: " << message << '\n';
}

// Only 1 takes the singular, so zero gives "0 faults".
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace setup_pack
