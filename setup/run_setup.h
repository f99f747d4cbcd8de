#pragma once
// The whole life of the launcher: work directory, payload, installer, clean-up, exit code (0 from
// the default launcher; the installer's, or why none ran, from the pass-through one).

// The program's entry point. Never returns. Only the pass-through launcher reads its command line.
extern "C" void RunSetup();
