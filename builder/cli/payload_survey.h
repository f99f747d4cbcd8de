#pragma once
// The payload of a setup image as the launcher will see it: every resource of the payload type,
// in the order the launcher extracts them, with the file each becomes and everything that would
// keep a file from being written intact.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "builder/cli/block_checks.h"
#include "builder/pe/resource.h"

namespace setup_pack {

enum class PayloadRole {
    NamedBlock, // a packed block the launcher unpacks
    Pack,       // a numbered pack the launcher copies unchanged
    Unreachable // a numbered pack after a gap, or a name the launcher never asks for
};

struct PayloadEntry {
    std::string name;     // as stored in the image
    std::string fileName; // what the launcher writes; empty when it writes nothing
    PayloadRole role = PayloadRole::Unreachable;
    std::size_t resourceIndex = 0;        // into PayloadSurvey::resources
    std::optional<BlockInspection> block; // for named blocks only
};

struct PayloadSurvey {
    std::vector<pe::Resource> resources;
    std::vector<PayloadEntry> entries;
    // One sentence per fault, each naming its resource; empty when every entry is sound and
    // reachable and the installer is there.
    std::vector<std::string> faults;
};

// Reads the image's resources (pe::FormatError when it cannot be parsed) and surveys the payload.
// Needs InitCrc32Table to have run.
PayloadSurvey SurveyPayload(std::span<const std::uint8_t> image);

} // namespace setup_pack
