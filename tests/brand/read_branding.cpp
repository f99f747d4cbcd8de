// Reads the branding of a setup executable the way Windows programs do, and prints it line by
// line for the test that built the setup to compare:
//   file-version A.B.C.D / product-version A.B.C.D     GetFileVersionInfoA, VerQueryValueA "\"
//   translation LLLL CCCC                              VerQueryValueA "\VarFileInfo\Translation"
//   string KEY=VALUE                                   each KEY given after the setup's path
//   extracted N large WxH small WxH                    ExtractIconExA, the shell's own reader
//   icon-for S ID WxH                                  the icon the loader picks for S pixels
//   manifest HEX                                       the manifest resource, hex-encoded
// Usage: read_branding.exe SETUP [KEY...]
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each DWORD holds two 16-bit numbers, the more significant one in the upper half: 0x00020005 and
// 0xFFFF0011 give 2.5.65535.17. The longest text, four times 65535 with dots, takes 23 characters
// and fits the buffer.
std::string Version(DWORD high, DWORD low) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", high >> 16, high & 0xFFFF, low >> 16,
                  low & 0xFFFF);
    return text;
}

void PrintVersionBlock(const char* path, int keyCount, char** keys) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> block(size);
    // With a size of 0 the second call is skipped, and GetLastError still tells why the first one
    // failed.
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data())) {
        std::printf("no-version-block %lu\n", GetLastError());
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueA hands back pointers into block, so there is nothing to free, but the values
    // must be used while block lives.
    if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        std::printf("file-version %s\n",
                    Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
        std::printf("product-version %s\n",
                    Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
    }
    WORD* translation = nullptr;
    // One translation is two WORDs, language and code page, hence the 4 bytes. Only the first pair
    // is used; without one, no string can be looked up and no string lines are printed.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < 4) {
        return;
    }
    char table[16];
    // The string table is named after the pair: 0x0409 and 0x04B0 give "040904B0".
    std::snprintf(table, sizeof table, "%04X%04X", translation[0], translation[1]);
    std::printf("translation %04X %04X\n", translation[0], translation[1]);
    for (int i = 0; i < keyCount; ++i) {
        const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + keys[i];
        char* value = nullptr;
        if (VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value),
                           &length)) {
            std::printf("string %s=%s\n", keys[i], value);
        } else {
            std::printf("no-string %s\n", keys[i]);
        }
    }
}

std::string IconSize(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return "none";
    }
    BITMAP bitmap{};
    const bool colour = info.hbmColor != nullptr;
    // GetIconInfo makes new bitmaps that the caller must delete, whereas the icon itself stays
    // with the caller of IconSize. An icon without a colour bitmap keeps both its masks in one,
    // stacked, so a 32x64 mask means a 32x32 icon.
    GetObjectA(colour ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) {
        DeleteObject(info.hbmColor);
    }
    DeleteObject(info.hbmMask);
    return std::to_string(bitmap.bmWidth) + "x" +
           std::to_string(colour ? bitmap.bmHeight : bitmap.bmHeight / 2);
}

void PrintExtractedIcons(const char* path) {
    HICON large = nullptr, small = nullptr;
    // Index -1 with no output arrays only returns the number of icons; the second call extracts
    // the first one in both sizes.
    const UINT groups = ExtractIconExA(path, -1, nullptr, nullptr, 0);
    ExtractIconExA(path, 0, &large, &small, 1);
    std::printf("extracted %u large %s small %s\n", groups, IconSize(large).c_str(),
                IconSize(small).c_str());
    if (large) {
        DestroyIcon(large);
    }
    if (small) {
        DestroyIcon(small);
    }
}

// The bytes of the module's first resource of the type, or nothing.
std::vector<BYTE> FirstResource(HMODULE module, LPCSTR type, LPCSTR name) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) {
        return {};
    }
    // The data belongs to the module, so it is copied out and stays valid after FreeLibrary.
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

void PrintPickedIcons(HMODULE module) {
    std::vector<BYTE> group = FirstResource(module, RT_GROUP_ICON, MAKEINTRESOURCEA(1));
    if (group.empty()) {
        std::printf("no-icon-group\n");
        return;
    }
    for (int side : {16, 32, 48, 256}) {
        // This is the loader's own choice from the group directory; the ID it returns names the
        // RT_ICON resource to open. Passing 0 for both sizes below keeps the image's own size, so
        // the line shows which image was picked rather than a scaled copy.
        const int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, side, side, LR_DEFAULTCOLOR);
        std::vector<BYTE> image = FirstResource(module, RT_ICON, MAKEINTRESOURCEA(id));
        HICON icon = image.empty()
                         ? nullptr
                         : CreateIconFromResourceEx(image.data(), DWORD(image.size()), TRUE,
                                                    0x00030000, 0, 0, LR_DEFAULTCOLOR);
        std::printf("icon-for %d %d %s\n", side, id, IconSize(icon).c_str());
        if (icon) {
            DestroyIcon(icon);
        }
    }
}

void PrintManifest(HMODULE module) {
    std::vector<BYTE> manifest = FirstResource(module, RT_MANIFEST, MAKEINTRESOURCEA(1));
    std::printf("manifest ");
    // Hex keeps line breaks and other bytes of the manifest on one output line. Without a manifest
    // nothing follows the word.
    for (BYTE b : manifest) {
        std::printf("%02x", b);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_branding SETUP [KEY...]\n");
        return 2;
    }
    const char* path = argv[1];
    PrintVersionBlock(path, argc - 2, argv + 2);
    PrintExtractedIcons(path);
    // Mapped as data, the setup runs no code of its own, yet its resources can be read. The two
    // functions called before this take the path and need no module.
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        std::printf("not-loadable %lu\n", GetLastError());
        return 1;
    }
    PrintPickedIcons(module);
    PrintManifest(module);
    FreeLibrary(module);
    return 0;
}
