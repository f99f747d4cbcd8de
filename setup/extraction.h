#pragma once
// Turning one payload resource into one file.

// Writes the unpacked content of the packed block in the named resource to path. A missing
// resource creates no file; a block that fails its checks leaves the file present and empty.
void ExtractPackedResource(const wchar_t* path, const char* resourceName);

// Writes the named resource byte for byte to path. 1 when the resource exists (whether or not the
// file could be written), 0 when it does not; then no file is created.
int ExtractVerbatimResource(const wchar_t* path, const char* resourceName);
