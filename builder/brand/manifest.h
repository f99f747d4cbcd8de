#pragma once
// The application manifest: checked before it goes into a setup, and the execution level it asks
// the system for read and set where the system reads it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brand {

inline constexpr std::array<std::string_view, 3> kExecutionLevels = {
    "asInvoker", "highestAvailable", "requireAdministrator"};

// The largest manifest --manifest takes, checked before it is read; the system's own manifests
// are a few KB.
inline constexpr std::size_t kLargestManifest = 1024 * 1024;

// Throws std::invalid_argument when text is not well-formed XML (ParseXml) or its root element is
// not an assembly.
void CheckManifest(std::string_view text);

// Where Windows reads the level: a requestedExecutionLevel inside requestedPrivileges, security
// and trustInfo, in that order below the root, each of them in one of the assembly namespaces
// (asm.v3, as written today, or the asm.v1 and asm.v2 forms that older tools write and Windows
// takes as well). Elsewhere Windows ignores it.
struct ExecutionLevelElements {
    std::optional<std::string> level; // the level attribute of the first where Windows reads it
    std::size_t read = 0;             // requestedExecutionLevel elements where Windows reads them
    std::size_t ignored = 0;          // those anywhere else
};

// Throws as CheckManifest. Time is linear in the text and memory a small multiple of it.
ExecutionLevelElements ReadExecutionLevel(std::string_view manifest);

// ReadExecutionLevel's level.
std::optional<std::string> ExecutionLevel(std::string_view manifest);

// The manifest with every requestedExecutionLevel where Windows reads it asking for level, in
// one pass, and every other byte kept. A manifest without one there gains it where it belongs,
// inside the first trustInfo, security and requestedPrivileges, adding whichever of those it
// lacks. Throws as CheckManifest.
std::string WithExecutionLevel(std::string_view manifest, std::string_view level);

} // namespace brand
