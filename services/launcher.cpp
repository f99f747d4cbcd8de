#include "services/launcher.h"

// Placeholder until the launch code lands: nothing is started.
HANDLE LaunchProgram(const char*, const char*, const char*, u32) { return 0; }
