#pragma once
// What the start of a file says it is, before the rest is read: a file that is no PE32 image, or
// a program of another kind, is named from its headers alone, and one cut short is told apart by
// how far its sections reach.
#include <cstdint>
#include <span>
#include <string>

namespace pe {

struct HeaderProbe {
    // More of the file's start is needed to judge it: this many bytes in all (which may be more
    // than the file has). 0 once judged.
    std::uint64_t bytesNeeded = 0;
    // Why the file is no PE32 i386 image; empty when it is one.
    std::string notPe32;
    std::uint16_t subsystem = 0;
    bool isDll = false;
    // One past the last byte of section data, where the loader reads it.
    std::uint64_t endOfSections = 0;
};

// Judges head, the first bytes of a file; never reads past it and never throws.
HeaderProbe ProbeHeaders(std::span<const std::uint8_t> head) noexcept;

} // namespace pe
