// Temporary paths that the 8-bit calls cannot take as they stand: a character outside the ANSI
// code page, or too long for the work directory's files. The run goes to the short form of the
// same directory, or, where that will not do either, writes and starts nothing, and always ends.
// Launchers built to find no 8-bit form of any path take the long path itself.
#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// The run must end long before this; a run that loops on its clean-up does not.
constexpr unsigned long RUN_LIMIT_MS = 30000;

// The longest temporary path whose work directory leaves room for the run's files (the shell and
// the 8-bit calls take paths of at most 259 characters; the work directory adds "~STxxxx.tmp\" and
// a name of up to 13 characters).
constexpr size_t USABLE_TEMP_LENGTH = 259 - 13 - 12 - 1;

// Makes every missing directory of path (no trailing backslash) through the form that takes any
// length.
void MakeWideDirectories(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        CreateDirectoryW((L"\\\\?\\" + path.substr(0, at)).c_str(), nullptr);
    }
    CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
}

// The short form of path, spelled in the ANSI code page; "" when the system gives none.
std::string ShortForm(const std::wstring& path) {
    wchar_t buffer[1024];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, 1024);
    if (length == 0 || length >= 1024) {
        return "";
    }
    return Narrow(std::wstring(buffer, length));
}

// The temporary directory that make gives below base (a fresh scratch directory), made.
std::wstring MakeTempBelow(const std::string& base, std::wstring (*make)(const std::wstring&)) {
    std::wstring temp = make(Wide(WithoutTrailingBackslash(base)));
    MakeWideDirectories(temp);
    return temp;
}

std::string FreshReportPath(const std::string& label) {
    return FreshDirectory(Scratch(), label + "-report") + "report.txt";
}

std::vector<std::wstring> ListWide(const std::wstring& directory) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((L"\\\\?\\" + directory + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(), (int)start.size(),
                          start.data(), (int)start.size()) == CSTR_EQUAL;
}

enum class Outcome {
    RunsUnderShortForm,
    StartsNothing,
    // Wine 8 starts no program whose full long path reaches 260 characters, even by its short
    // form, so whether the installer runs there depends on the platform; the run must still end.
    Ends,
};

struct TempCase {
    const char* label;
    // The temporary path below the test's scratch directory (without trailing backslash).
    std::wstring (*make)(const std::wstring& base);
    Outcome outcome;
};

std::wstring NonAnsiName(const std::wstring& base) {
    // Cyrillic and CJK: neither has a spelling in a Western code page.
    return base + L"\\\x041F\x043E\x043B\x044C\x0437\x043E\x0432\x0430\x0442\x0435\x043B\x044C-"
                  L"\x65E5\x672C";
}

std::wstring NameOfLength(const std::wstring& base, size_t length) {
    std::wstring path = base + L"\\long-";
    return path + std::wstring(length - path.size(), L'x');
}

// Long, and still short enough for the shell with the work directory's files.
std::wstring LongName(const std::wstring& base) {
    return NameOfLength(base, 230);
}

// 236 characters: the installer's path in the work directory would be 260, one past what the
// shell takes. As it stands this run could never start the installer nor remove its files.
std::wstring LongerName(const std::wstring& base) {
    return NameOfLength(base, 236);
}

// Components that are already 8.3 names have no shorter form: no spelling of this path fits.
std::wstring LongEvenWhenShort(const std::wstring& base) {
    std::wstring path = base;
    for (size_t shortLength = ShortForm(base).size(); shortLength < USABLE_TEMP_LENGTH + 10;
         shortLength += 9) {
        path += L"\\abcdefgh";
    }
    return path;
}

class HostileTempPath : public ::testing::TestWithParam<TempCase> {};

TEST_P(HostileTempPath, RunsUnderItsShortFormOrNotAtAllAndAlwaysEnds) {
    const TempCase& c = GetParam();
    std::string base = FreshDirectory(Scratch(), c.label);
    std::wstring temp = MakeTempBelow(base, c.make);
    std::string shortTemp = ShortForm(temp);
    // What Wine gives: an ASCII short form of every component that is not an 8.3 name already.
    ASSERT_FALSE(shortTemp.empty()) << "no short form here";
    ASSERT_EQ(shortTemp.find('?'), std::string::npos) << shortTemp;
    ASSERT_EQ(shortTemp.size() <= USABLE_TEMP_LENGTH, c.outcome != Outcome::StartsNothing)
        << shortTemp;
    std::string report = FreshReportPath(c.label);

    SetupRun run = RunSetupImage(Wide(Image("image_two_packs")), temp,
                                 {{"SETUP_TEST_REPORT", report}}, "", RUN_LIMIT_MS);
    InstallerReport seen = ReadInstallerReport(report);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    if (c.outcome == Outcome::RunsUnderShortForm) {
        EXPECT_TRUE(seen.found) << "the installer did not run";
    }
    if (c.outcome == Outcome::StartsNothing) {
        EXPECT_FALSE(seen.found) << "the installer ran";
        EXPECT_LT(run.milliseconds, NOTHING_TO_DO_MS);
    }
    if (seen.found) {
        // The long form where the code page spells it exactly and it fits, else the short form.
        std::string longTemp = Narrow(temp);
        bool longFits = Wide(longTemp) == temp && longTemp.size() <= USABLE_TEMP_LENGTH;
        std::string expected = longFits ? longTemp : shortTemp;
        EXPECT_TRUE(StartsWithIgnoringCase(seen.cwd, expected + "\\~ST"))
            << seen.cwd << " is not under " << expected;
        EXPECT_EQ(seen.files.size(), 3u) << "Install.exe, 1 and 2";
    }
    EXPECT_TRUE(ListWide(temp).empty()) << "the work directory was left behind";
    RemoveTree(base);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostileTempPath,
    ::testing::Values(TempCase{"non-ansi", NonAnsiName, Outcome::RunsUnderShortForm},
                      TempCase{"long", LongName, Outcome::RunsUnderShortForm},
                      TempCase{"longer", LongerName, Outcome::Ends},
                      TempCase{"long-even-when-short", LongEvenWhenShort, Outcome::StartsNothing}),
    [](const auto& paramInfo) {
        std::string name = paramInfo.param.label;
        std::erase(name, '-');
        return name;
    });

// ---- The road without an 8-bit form ----

// On a volume without short names, a temporary path with characters the code page lacks has no
// 8-bit form at all. Wine makes short names everywhere, so these launchers are built to refuse
// every 8-bit spelling; all else they do is the product's own.
struct WideRoadCase {
    const char* label;
    const char* image;
    std::wstring (*make)(const std::wstring& base);
    bool runs;
    unsigned long exitCode;
    // The work directory's files and the payload they come from.
    std::vector<std::pair<std::string, std::string>> files;
};

const unsigned long CHOSEN_EXIT_CODE = 7;

// Long enough that the work directory would leave no room for the installer's name within the
// 259 characters the shell and a current directory take.
std::wstring NonAnsiLongerName(const std::wstring& base) {
    std::wstring path = NonAnsiName(base) + L"-";
    return path + std::wstring(236 - path.size(), L'\x0416');
}

void PrintTo(const WideRoadCase& c, std::ostream* out) {
    *out << c.label;
}

class WideRoad : public ::testing::TestWithParam<WideRoadCase> {};

TEST_P(WideRoad, InstallerRunsFromTheLongPathSeesEveryFileAndTheDirectoryGoes) {
    const WideRoadCase& c = GetParam();
    std::string base = FreshDirectory(Scratch(), c.label);
    std::wstring temp = MakeTempBelow(base, c.make);
    std::string report = FreshReportPath(c.label);

    SetupRun run = RunSetupImage(
        Wide(Image(c.image)), temp,
        {{"SETUP_TEST_REPORT", report}, {"SETUP_TEST_EXIT_CODE", std::to_string(CHOSEN_EXIT_CODE)}},
        "", RUN_LIMIT_MS);
    InstallerReport seen = ReadInstallerReport(report);

    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_EQ(seen.found, c.runs);
    if (c.runs) {
        // The 8-bit query spells what the code page lacks as "?", which no short form holds: the
        // installer ran in the long path itself.
        EXPECT_TRUE(StartsWithIgnoringCase(seen.cwd, Narrow(temp) + "\\~ST"))
            << seen.cwd << " is not under the long path";
        EXPECT_EQ(seen.files.size(), c.files.size());
        std::string payload = TestDirectoryFromEnvironment("SETUP_TEST_PAYLOAD");
        for (const auto& [name, source] : c.files) {
            FileChecksum want = ChecksumFile(payload + source);
            auto file = seen.files.find(name);
            ASSERT_NE(file, seen.files.end()) << name << " was not in the work directory";
            EXPECT_EQ(file->second, std::make_pair(want.size, want.crc32)) << name;
        }
    }
    if (!c.runs) {
        EXPECT_LT(run.milliseconds, NOTHING_TO_DO_MS);
    }
    EXPECT_TRUE(ListWide(temp).empty()) << "the work directory was left behind";
    RemoveTree(base);
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, WideRoad,
    ::testing::Values(
        WideRoadCase{"wide-default",
                     "image_wide_road",
                     NonAnsiName,
                     true,
                     0,
                     {{"Install.exe", "installer.exe"},
                      {"UnInstall.exe", "installer.exe"},
                      {"1", "pack1.txt"},
                      {"2", "pack2.txt"}}},
        WideRoadCase{"wide-pass-through",
                     "image_wide_road_pass_through",
                     NonAnsiName,
                     true,
                     CHOSEN_EXIT_CODE,
                     {{"Install.exe", "installer.exe"}}},
        WideRoadCase{"wide-default-too-long", "image_wide_road", NonAnsiLongerName, false, 0, {}},
        // ERROR_PATH_NOT_FOUND, as deployment tools show it.
        WideRoadCase{"wide-pass-through-too-long",
                     "image_wide_road_pass_through",
                     NonAnsiLongerName,
                     false,
                     0x80070003ul,
                     {}}),
    [](const auto& paramInfo) {
        std::string name = paramInfo.param.label;
        std::erase(name, '-');
        return name;
    });

} // namespace
