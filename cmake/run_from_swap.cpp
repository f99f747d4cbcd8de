// Marks a PE image to be copied to the swap file and run from there when it is started from
// removable media or the network, so that a long install survives the medium going away. The
// linker has no option for these two flags, so they are set after linking, and the header
// checksum is computed anew with the builder's own checksum code.
//
// Usage: run-from-swap IMAGE
#include "builder/bytes/byte_fields.h"
#include "builder/pe/headers.h"
#include "builder/pe/image.h"
#include "builder/pe/pe_format.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kRemovableRunFromSwap = 0x0400;
constexpr std::uint16_t kNetRunFromSwap = 0x0800;

std::vector<std::uint8_t> ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot be opened");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteImage(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot be written");
    }
}

void MarkRunFromSwap(std::vector<std::uint8_t>& image) {
    const pe::detail::Headers headers = pe::detail::ParseHeaders(image);
    const std::uint32_t characteristicsAt = headers.coffOffset + pe::format::kCoffCharacteristics;
    bytes::WriteLe16(
        image, characteristicsAt,
        std::uint16_t(headers.characteristics | kRemovableRunFromSwap | kNetRunFromSwap));
    bytes::WriteLe32(image, headers.optionalOffset + pe::format::kOptCheckSum,
                     pe::ComputeChecksum(image));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: run-from-swap IMAGE\n";
        return 2;
    }
    const std::string path = argv[1];
    try {
        std::vector<std::uint8_t> image = ReadImage(path);
        MarkRunFromSwap(image);
        WriteImage(path, image);
    } catch (const std::exception& error) {
        std::cerr << path << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
