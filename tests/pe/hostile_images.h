#pragma once
// Setups and stubs shaped the way an attacker would shape them to make a reader take more time or
// memory than the file's size would let anyone expect, at a scale chosen by the caller.
#include <cstdint>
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

// `names` names of 65,535 languages each, all sharing one data entry, behind `emptySections`
// sections without file data that a section lookup would pass by for every entry.
Image SharedDataEntries(std::uint32_t names, std::uint32_t emptySections = 0);

// An icon file of `entries` directory entries that all name one PNG image of `pngBytes` bytes.
Image IconOfOneImageNamedOften(std::uint32_t entries, std::uint32_t pngBytes);

} // namespace pe_test
