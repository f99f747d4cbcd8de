#pragma once
// Keeps DLLs beside the launcher (often a downloads folder) from being loaded into it: what the
// shell loads later during the launch then comes from the system directory only.
void RestrictDllSearchPath();
