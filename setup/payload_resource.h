#pragma once
// Payload resources of type "MyRes" in the launcher's own module.
#include "platform/types.h"
#include "platform/win32.h"

struct PayloadResource {
    const u8* bytes; // read-only view of the loaded image, valid until released
    u32 size;
    HGLOBAL handle;
};

// Finds and loads the named resource (letter case does not matter). 0 when there is none or its
// bytes cannot be viewed; otherwise 1, and the resource must be released.
int LoadPayloadResource(const char* name, PayloadResource* resource);

void ReleasePayloadResource(HGLOBAL handle);
