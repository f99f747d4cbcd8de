#pragma once
// Setups and stubs shaped the way an attacker would shape them to make a reader take more time or
// memory than the file's size would let anyone expect, at a scale chosen by the caller.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pe_test {

using Image = std::vector<std::uint8_t>;

// `types` named types with long names, each with `names` id names whose two languages are stored
// out of order: one order fault per name.
Image OutOfOrderLanguages(std::uint32_t types, std::uint32_t names);

// `types` numbered types, each with `names` names of one language, all sharing one data entry.
Image ManyIdEntries(std::uint32_t types, std::uint32_t names);

// A payload type with `count` names the launcher never asks for, and no installer.
Image UnreachablePayloadNames(std::uint32_t count);

// A manifest resource holding `manifest`.
Image WithManifest(const std::string& manifest);

// `names` names of `languagesEach` languages each, all sharing one data entry, behind
// `emptySections` sections without file data that a section lookup would pass by for every entry.
Image SharedDataEntries(std::uint32_t names, std::uint32_t emptySections = 0,
                        std::uint32_t languagesEach = 0xFFFF);

// An icon file of `entries` 32x32 PNG images of `pngBytes` bytes each (a multiple of 12 past 45),
// or, with `shared`, of `entries` directory entries that all name one such image.
Image IconOfPngImages(std::uint32_t entries, std::uint32_t pngBytes, bool shared);

// A manifest of about `bytes` bytes: the root, `elements` requestedExecutionLevel elements where
// Windows reads them, and the rest empty elements; or, with `attributes`, one root whose
// attributes fill it.
std::string LargeManifest(std::size_t bytes, std::size_t levels);
std::string ManifestOfAttributes(std::size_t attributes);
// A manifest of about `bytes` bytes of requestedExecutionLevel elements without a level, all where
// Windows reads them: the most edits per byte when a level is set, each adding text before the
// rest.
std::string ManifestOfBareLevels(std::size_t bytes);

struct HostileInput {
    std::string file;
    std::function<Image()> make;
};

// The crafted inputs of the bounds test, at its scale, under the names it runs them by.
std::vector<HostileInput> HostileInputs();

} // namespace pe_test
