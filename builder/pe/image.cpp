/*
 * Answers questions about a PE32 file from its headers: a summary of facts, a test for a GUI
 * program, and the checksum. Each function parses the headers afresh and keeps nothing between
 * calls.
 */
#include "builder/pe/image.h"

#include "builder/pe/bytes.h"
#include "builder/pe/checksum.h"
#include "builder/pe/format_error.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"

namespace pe {

using namespace format;

ImageInfo InspectImage(std::span<const std::uint8_t> image) {
    const detail::Headers headers = detail::ParseHeaders(image);
    ImageInfo info;
    info.machine = headers.machine;
    info.subsystem = headers.subsystem;
    info.isDll = (headers.characteristics & kFileDll) != 0;
    info.endOfSections = headers.endOfSections;
    info.storedChecksum = headers.checksum;
    const detail::DataDirectory security = detail::Directory(headers, kDirectorySecurity);
    // One nonzero word is enough to count as a table, so a half-filled entry is still checked.
    if (security.address != 0 || security.size != 0) {
        // Called for its bounds check alone; the bytes are not needed.
        detail::Slice(image, security.address, security.size, "certificate table");
        info.certificateTable = FileRange{security.address, security.size};
    }
    return info;
}

// A parse failure becomes false here, since an exception leaving a noexcept function would end the
// program.
bool IsPe32GuiExecutable(std::span<const std::uint8_t> image) noexcept {
    try {
        const detail::Headers headers = detail::ParseHeaders(image);
        return headers.machine == kMachineI386 && headers.subsystem == kSubsystemWindowsGui &&
               (headers.characteristics & kFileExecutableImage) != 0 &&
               (headers.characteristics & kFileDll) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::uint32_t ComputeChecksum(std::span<const std::uint8_t> image) {
    const detail::Headers headers = detail::ParseHeaders(image);
    return detail::PeChecksum(image, headers.optionalOffset + kOptCheckSum);
}

} // namespace pe
