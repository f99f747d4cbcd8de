#pragma once
// Security for a directory that only its maker may fill: a protected DACL (nothing inherited from
// the parent) granting full control to the user running this process, SYSTEM and Administrators,
// and passing on to everything created inside.
#include "platform/win32.h"

// Fills attributes with that security. 0 when it cannot be built; the caller then uses the default.
// The descriptor lives in process-wide storage that the next call rebuilds; the launcher builds it
// from its single thread only.
int MakePrivateSecurity(SECURITY_ATTRIBUTES* attributes);
