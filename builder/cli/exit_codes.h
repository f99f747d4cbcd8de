#pragma once
// The tool's exit codes. Scripts test them, so each keeps its meaning; --help lists them.

namespace setup_pack {

inline constexpr int kExitOk = 0;
// A payload block is damaged, or a numbered pack can never be reached.
inline constexpr int kExitFaults = 1;
// The command line could not be understood.
inline constexpr int kExitUsage = 2;
// An input could not be read or used, or an output could not be written.
inline constexpr int kExitInputOutput = 3;

} // namespace setup_pack
