// Maps a setup executable as the loader maps a program and asks for each payload name as the
// launcher asks for it, with FindResourceA: "Logo", "Install", "Settings", "Uninstall", then
// "Pack1", "Pack2", ... until the first one it does not find. Writes each found resource's bytes
// to DIR\NAME (the name as asked, in upper case) and prints one line "found NAME SIZE" for each,
// so that tests can compare what the loader finds with what setup-pack reads.
// Usage: find_payload SETUP DIR
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Dump(HMODULE module, const std::string& name, const std::string& directory) {
    HRSRC found = FindResourceA(module, name.c_str(), "MyRes");
    if (found == nullptr) {
        return false;
    }
    const DWORD size = SizeofResource(module, found);
    const void* bytes = LockResource(LoadResource(module, found));
    std::string upper = name;
    CharUpperA(upper.data());
    std::FILE* out = std::fopen((directory + "\\" + upper).c_str(), "wb");
    if (out == nullptr || bytes == nullptr || std::fwrite(bytes, 1, size, out) != size) {
        std::printf("cannot write %s\n", upper.c_str());
        std::exit(3);
    }
    std::fclose(out);
    std::printf("found %s %lu\n", upper.c_str(), static_cast<unsigned long>(size));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: find_payload SETUP DIR\n");
        return 2;
    }
    HMODULE module = LoadLibraryExA(argv[1], nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (module == nullptr) {
        std::printf("cannot map %s: error %lu\n", argv[1], GetLastError());
        return 3;
    }
    for (const char* name : {"Logo", "Install", "Settings", "Uninstall"}) {
        Dump(module, name, argv[2]);
    }
    for (unsigned number = 1;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "Pack%X", number);
        if (!Dump(module, name, argv[2])) {
            break;
        }
    }
    return 0;
}
