#pragma once
// Security for a directory that only its maker may fill: a protected DACL (nothing inherited from
// the parent) granting full control to the user running this process, SYSTEM and Administrators,
// and passing on to everything created inside. When the process runs elevated, also a mandatory
// label at high integrity with no-write-up, passed on likewise, so that processes below high
// integrity (the same user's unelevated ones) can write nothing there.
#include "platform/win32.h"

// Fills attributes with that security. 0 when it cannot be built; the caller then uses the default.
// A label that cannot be built is left out.
// The descriptor lives in process-wide storage that the next call rebuilds; the launcher builds it
// from its single thread only.
int MakePrivateSecurity(SECURITY_ATTRIBUTES* attributes);
