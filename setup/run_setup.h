#pragma once
// The whole life of the launcher: work directory, payload, installer, clean-up, exit code 0.

// The program's entry point. Reads no command line and never returns.
extern "C" void RunSetup();
