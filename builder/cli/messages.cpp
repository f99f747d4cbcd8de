#include "builder/cli/messages.h"

#include <iostream>

namespace setup_pack {

void PrintError(std::string_view message) {
    std::cerr << kToolName << ": error: " << message << '\n';
}

void PrintWarning(std::string_view message) {
    std::cerr << kToolName << ": warning: " << message << '\n';
}

} // namespace setup_pack
