#pragma once
// The application manifest: checked before it goes into a setup, and the execution level it asks
// the system for read and set.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brand {

inline constexpr std::array<std::string_view, 3> kExecutionLevels = {
    "asInvoker", "highestAvailable", "requireAdministrator"};

// Throws std::invalid_argument when text is not well-formed XML (ParseXml) or its root element is
// not an assembly.
void CheckManifest(std::string_view text);

// The level attribute of the manifest's requestedExecutionLevel, or nothing when it has none.
// Throws as CheckManifest.
std::optional<std::string> ExecutionLevel(std::string_view manifest);

// The manifest with every requestedExecutionLevel asking for level, and every other byte kept.
// A manifest without one gains it where it belongs, inside trustInfo, security and
// requestedPrivileges, adding whichever of those it lacks. Throws as CheckManifest.
std::string WithExecutionLevel(std::string_view manifest, std::string_view level);

} // namespace brand
