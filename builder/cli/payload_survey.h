#pragma once
// The payload of a setup image as the launcher will see it: every resource of the payload type,
// in the order the launcher extracts them, with the file each becomes and everything that would
// keep a file from being written intact.
#include "builder/cli/block_checks.h"
#include "builder/pe/resource.h"
#include "builder/pe/resource_tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    std::span<const std::uint8_t> data;   // the resource's bytes, inside PayloadSurvey::image
    std::optional<BlockInspection> block; // for named blocks only
};

// Not copyable: the entries view the bytes of the image it holds.
struct PayloadSurvey {
    PayloadSurvey() = default;
    PayloadSurvey(PayloadSurvey&&) = default;
    PayloadSurvey& operator=(PayloadSurvey&&) = default;

    std::vector<std::uint8_t> image;
    // The image's resource directory, read once for the payload and the launcher's own resources.
    pe::ResourceTree tree;
    // Every entry the launcher extracts; of those it never reaches, the first pe::FaultLog::kKept.
    std::vector<PayloadEntry> entries;
    // One sentence per fault, each naming its resource or directory; empty when every entry is
    // sound, the loader finds every one the launcher asks for, and the installer is there. Past
    // pe::FaultLog::kKept sentences a last one says how many more there are.
    std::vector<std::string> faults;
    std::size_t faultCount = 0; // with those only counted
};

// Reads the image's resource directory (pe::FormatError when it cannot be parsed) and surveys the
// payload as the launcher finds it: each name looked up with the loader's own search over the
// directory as stored, so that an entry the launcher would miss is reported, not extracted.
// Holds the image, its tree and one entry per payload resource it lists; decoding a block for its
// checks needs at most that block's unpacked size more, and only once its stream is known to
// decode to it.
// Needs InitCrc32Table to have run.
PayloadSurvey SurveyPayload(std::vector<std::uint8_t> image);

} // namespace setup_pack
