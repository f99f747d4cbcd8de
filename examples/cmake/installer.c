/* The example's installer. The launcher starts it in its work directory, where it finds its
 * settings as "Settings" and the numbered packs as "1", "2", ...; a real installer would copy them
 * to their place. This one says what it found and the arguments it was given (only the
 * pass-through launcher hands any on): into the file named by the environment variable
 * EXAMPLE_SETUP_REPORT when that is set (for unattended runs), otherwise in a message box. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void Append(char* report, size_t capacity, const char* text) {
    strncat(report, text, capacity - strlen(report) - 1);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    char report[4096] = "";
    char line[MAX_PATH + 64];
    char product[128];
    char reportPath[MAX_PATH];
    WIN32_FIND_DATAA entry;
    HANDLE search;
    (void)instance;
    (void)previous;
    (void)show;

    GetPrivateProfileStringA("Setup", "Product", "(no product)", product, sizeof product,
                             ".\\Settings");
    snprintf(line, sizeof line, "installing %s\n", product);
    Append(report, sizeof report, line);
    snprintf(line, sizeof line, "arguments %s\n", commandLine);
    Append(report, sizeof report, line);
    search = FindFirstFileA("*", &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            snprintf(line, sizeof line, "found %s (%lu bytes)\n", entry.cFileName,
                     (unsigned long)entry.nFileSizeLow);
            Append(report, sizeof report, line);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }

    if (GetEnvironmentVariableA("EXAMPLE_SETUP_REPORT", reportPath, sizeof reportPath) > 0) {
        FILE* out = fopen(reportPath, "w");
        if (out == NULL)
            return 1;
        fputs(report, out);
        fclose(out);
    } else {
        MessageBoxA(NULL, report, product, MB_OK | MB_ICONINFORMATION);
    }
    return 0;
}
