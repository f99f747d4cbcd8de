/*
 * Turns a payload resource into a file, unpacked or as it stands, and keeps the resource loaded
 * until the file is closed.
 */
#include "setup/extraction.h"

#include "pack/packed_block.h"
#include "setup/output_file.h"
#include "setup/payload_resource.h"

void ExtractPackedResource(const wchar_t* path, const char* resourceName) {
    PayloadResource resource;
    if (!LoadPayloadResource(resourceName, &resource)) {
        return;
    }
    OutputFile file;
    if (CreateOutputFile(&file, path)) {
        // The file is created before the block is checked, so a damaged block leaves it empty.
        const u8* unpacked = UnpackBlock(resource.bytes, resource.size);
        if (unpacked != 0) {
            WriteOutputFile(&file, unpacked, UnpackedSize());
        }
        // Comes after the write, which still reads the unpacked bytes, and runs for a refused
        // block too.
        ReleaseUnpacked();
        CloseOutputFile(&file);
    }
    ReleasePayloadResource(resource.handle);
}

int ExtractVerbatimResource(const wchar_t* path, const char* resourceName) {
    PayloadResource resource;
    if (!LoadPayloadResource(resourceName, &resource)) {
        return 0;
    }
    OutputFile file;
    if (CreateOutputFile(&file, path)) {
        WriteOutputFile(&file, resource.bytes, resource.size);
        CloseOutputFile(&file);
    }
    ReleasePayloadResource(resource.handle);
    // Reached after a failed create or write too, so only the file itself, missing or empty, shows
    // that.
    return 1;
}
