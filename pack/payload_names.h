#pragma once
// The names of the payload: the resources the launcher asks for and the files it writes from them,
// shared by the launcher and the builder so that the two cannot drift. Plain data, usable without
// a runtime. Resource names are matched without regard to letter case; the builder stores them
// upper-cased, the form the loader looks them up in.

// The resource type of every payload entry.
static constexpr char PAYLOAD_TYPE[] = "MyRes";

struct PayloadName {
    const char* resourceName;
    const char* fileName;
};

// The packed blocks, in the order the launcher writes them. A new kind of payload is a new row.
static constexpr PayloadName NAMED_PAYLOAD[] = {
    {"Logo", "logo.bmp"},
    {"Install", "Install.exe"},
    {"Settings", "Settings"},
    {"Uninstall", "UnInstall.exe"},
};

// The row of the installer, without which the launcher starts nothing.
#define INSTALLER_PAYLOAD_ROW 1
// The row of the uninstaller, which programs the installer hands over to run from.
#define UNINSTALLER_PAYLOAD_ROW 3

// The numbered packs: this prefix and the number in upper-case hexadecimal, written verbatim to a
// file named by the number in decimal, from the first number until one without a resource.
static constexpr char NUMBERED_PREFIX[] = "Pack";
#define FIRST_PACK_NUMBER 1
