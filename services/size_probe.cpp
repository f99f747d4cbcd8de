#include "services/size_probe.h"

// Placeholder until the probe lands: nothing is ever found.
i32 ProbeFileSize(const char*) { return PROBE_NOTHING; }
