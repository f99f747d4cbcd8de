/*
 * Finds a payload by name among the module's resources and gives a view of its bytes without
 * copying them.
 */
#include "setup/payload_resource.h"

#include "pack/payload_names.h"

int LoadPayloadResource(const char* name, PayloadResource* resource) {
    HRSRC found = FindResourceA(GetModuleHandleA(0), name, PAYLOAD_TYPE);
    if (found == 0) {
        return 0;
    }
    HGLOBAL loaded = LoadResource(0, found);
    if (loaded == 0) {
        return 0;
    }
    resource->bytes = (const u8*)LockResource(loaded);
    resource->size = SizeofResource(0, found);
    resource->handle = loaded;
    // Releases here, since after a 0 the caller has nothing to release.
    if (resource->bytes == 0) {
        ReleasePayloadResource(loaded);
        return 0;
    }
    return 1;
}

void ReleasePayloadResource(HGLOBAL handle) {
    FreeResource(handle);
}
