// Hostile executables. Reading resources must either succeed or throw FormatError; anything else
// (another exception, a crash, a sanitizer report, a hang) is a fault. What reads successfully is
// also written back into the input as a stub, which must then be a fixed point: writing an output
// with its own resources gives the same bytes again.
#include "builder/pe/format_error.h"
#include "builder/pe/image.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace {

void CheckRewrite(std::span<const std::uint8_t> stub, const std::vector<pe::Resource>& resources) {
    std::vector<std::uint8_t> written;
    try {
        written = pe::WriteResources(stub, resources);
    } catch (const pe::FormatError&) {
        return;
    } catch (const std::invalid_argument&) {
        return; // names equal but for case, read from a hand-made directory
    }
    const std::vector<pe::Resource> reread = pe::ReadResources(written);
    if (reread.size() != resources.size() || pe::WriteResources(written, reread) != written ||
        pe::ComputeChecksum(written) != pe::InspectImage(written).storedChecksum) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    pe::IsPe32GuiExecutable(image);
    std::vector<pe::Resource> resources;
    try {
        resources = pe::ReadResources(image);
    } catch (const pe::FormatError&) {
        return 0;
    }
    CheckRewrite(image, resources);
    return 0;
}
