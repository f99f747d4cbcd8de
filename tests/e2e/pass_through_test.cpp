// The pass-through launcher beside the default one, run whole under Wine: the exit code the setup
// ends with and the command line its installer receives, for a table of each, and the codes of the
// runs in which no installer ran.
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultImage = "image_no_packs";
constexpr const char* kPassThroughImage = "image_pass_through";

// The longest command line the system starts a process with, without its terminating zero.
constexpr size_t kLongestCommandLine = 32766;

struct Outcome {
    SetupRun setup;
    bool installerRan = false;
    std::wstring commandLine; // the installer's GetCommandLineW
    std::vector<std::string> leftInTemp;
    bool tempExists = false;
};

std::wstring ReadUtf16File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < text.size(); i++) {
        text[i] = wchar_t((unsigned char)bytes[2 * i] | ((unsigned char)bytes[2 * i + 1] << 8));
    }
    return text;
}

// Runs image with its own temporary directory (label names it; temp, when given, is used instead
// and not made), the installer told to exit with exitCode and to write its command line beside.
Outcome RunImage(const std::string& image, const std::string& label, const std::wstring& tail,
                 unsigned long exitCode = 0, const std::string& temp = "") {
    std::string scratch = Scratch();
    std::string tempDirectory = temp.empty() ? FreshDirectory(scratch, label + "-temp") : temp;
    std::string commandLine = FreshDirectory(scratch, label + "-report") + "command-line.txt";
    Outcome run;
    run.setup = RunSetupImage(Wide(Image(image)), Wide(tempDirectory),
                              {{"SETUP_TEST_EXIT_CODE", std::to_string(exitCode)},
                               {"SETUP_TEST_COMMAND_LINE", commandLine}},
                              tail);
    run.installerRan = GetFileAttributesA(commandLine.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (run.installerRan) {
        run.commandLine = ReadUtf16File(commandLine);
    }
    run.tempExists = GetFileAttributesA(tempDirectory.c_str()) != INVALID_FILE_ATTRIBUTES;
    run.leftInTemp = ListDirectory(tempDirectory);
    return run;
}

// What follows the quoted program name, read independently of the launcher's own rule: the
// launcher names its installer by a full path in quotes, which holds no quote itself.
std::wstring AfterQuotedName(const std::wstring& commandLine) {
    if (commandLine.empty() || commandLine[0] != L'"') {
        return L"(not a quoted name) " + commandLine;
    }
    size_t close = commandLine.find(L'"', 1);
    return close == std::wstring::npos ? L"(no closing quote)" : commandLine.substr(close + 1);
}

std::string Printable(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text.substr(0, 200)) {
        out += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    return text.size() > 200 ? out + "... (" + std::to_string(text.size()) + " characters)" : out;
}

// ---------------------------------------------------------------------------------------------
// Exit codes

class ExitCodes : public ::testing::TestWithParam<unsigned long> {};

TEST_P(ExitCodes, ArePassedThroughWholeAndDroppedByTheDefaultLauncher) {
    const unsigned long code = GetParam();
    const std::string label = "exit-" + std::to_string(code);
    Outcome passThrough = RunImage(kPassThroughImage, label + "-pass", L"", code);
    ASSERT_TRUE(passThrough.setup.started);
    EXPECT_TRUE(passThrough.installerRan);
    EXPECT_EQ(passThrough.setup.exitCode, code);
    EXPECT_TRUE(passThrough.leftInTemp.empty()) << "the work directory was left behind";

    Outcome plain = RunImage(kDefaultImage, label + "-default", L"", code);
    ASSERT_TRUE(plain.setup.started);
    EXPECT_TRUE(plain.installerRan);
    EXPECT_EQ(plain.setup.exitCode, 0u);
    EXPECT_TRUE(plain.leftInTemp.empty()) << "the work directory was left behind";
}

INSTANTIATE_TEST_SUITE_P(Table, ExitCodes,
                         ::testing::Values(0ul, 1ul, 3010ul, 1641ul, 1603ul, 259ul, 0xC0000005ul,
                                           0xFFFFFFFFul));

// ---------------------------------------------------------------------------------------------
// Arguments

struct TailCase {
    const char* name;
    std::wstring tail;
};

std::vector<TailCase> TailCases() {
    return {
        {"none", L""},
        {"silent", L"/S"},
        {"directory_with_spaces", L"/D=C:\\Program Files\\Example App"},
        {"quoted_with_spaces", L"/S \"/D=C:\\Program Files\\Example App\" \"two words\""},
        {"embedded_quotes", L"/name=\"a \\\"b\\\" c\" x\"y\"z"},
        {"backslashes_before_quote", L"\"C:\\dir\\\\\" \"a\\\\\\\"b\" end\\\\"},
        {"blanks_inside", L"a\t\tb   c \t"},
        {"cyrillic_cjk_emoji", L"/name=\u041F\u0440\u0438\u0432\u0435\u0442 \u4E2D\u6587\u5B57 "
                               L"\U0001F600"},
        {"long_tail", L"/long=" + std::wstring(8000 - 6, L'x')},
    };
}

void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.name;
}

class Arguments : public ::testing::TestWithParam<TailCase> {};

TEST_P(Arguments, ReachTheInstallerExactlyFromThePassThroughLauncherOnly) {
    const TailCase& c = GetParam();
    Outcome passThrough =
        RunImage(kPassThroughImage, std::string("args-") + c.name + "-pass", c.tail);
    ASSERT_TRUE(passThrough.installerRan) << "exit code " << std::hex << passThrough.setup.exitCode;
    EXPECT_EQ(passThrough.setup.exitCode, 0u);
    std::wstring expected = c.tail.empty() ? L"" : L" " + c.tail;
    std::wstring received = AfterQuotedName(passThrough.commandLine);
    EXPECT_TRUE(received == expected)
        << "received: " << Printable(received) << "\nexpected: " << Printable(expected);

    Outcome plain = RunImage(kDefaultImage, std::string("args-") + c.name + "-default", c.tail);
    ASSERT_TRUE(plain.installerRan);
    EXPECT_EQ(plain.setup.exitCode, 0u);
    // The shell may put a blank after the name; nothing else may follow it.
    EXPECT_EQ(AfterQuotedName(plain.commandLine).find_first_not_of(L" \t"), std::wstring::npos)
        << Printable(plain.commandLine);
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments, ::testing::ValuesIn(TailCases()),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A tail that fits the setup's own command line but not, after the installer's longer path, the
// installer's: the pass-through launcher starts nothing rather than cut it.
TEST(Arguments, TooLongForTheInstallerEndTheRunWithAnErrorAndCutNothing) {
    // A temporary directory with a long name makes the installer's path longer than the setup's.
    const std::string label = "too-long-" + std::string(90, 'd');
    const std::wstring image = Wide(Image(kPassThroughImage));
    const size_t room = kLongestCommandLine - (image.size() + 3); // quotes and the blank
    const std::wstring tail = L"/x=" + std::wstring(room - 3, L'y');

    Outcome passThrough = RunImage(kPassThroughImage, label + "-pass", tail);
    ASSERT_TRUE(passThrough.setup.started);
    EXPECT_FALSE(passThrough.installerRan);
    EXPECT_EQ(passThrough.setup.exitCode, 0x800700CEul); // ERROR_FILENAME_EXCED_RANGE
    EXPECT_TRUE(passThrough.leftInTemp.empty()) << "the work directory was left behind";

    Outcome plain = RunImage(kDefaultImage, label + "-default", tail);
    EXPECT_TRUE(plain.installerRan);
    EXPECT_EQ(plain.setup.exitCode, 0u);
}

// ---------------------------------------------------------------------------------------------
// Runs in which no installer ran

TEST(Failures, NoUsableTemporaryPathEndsWithPathNotFound) {
    std::string scratch = Scratch();
    std::string missing = FreshDirectory(scratch, "no-temp") + "missing\\";
    Outcome run = RunImage(kPassThroughImage, "no-temp", L"/S", 0, missing);
    ASSERT_TRUE(run.setup.started);
    EXPECT_FALSE(run.installerRan);
    EXPECT_EQ(run.setup.exitCode, 0x80070003ul); // ERROR_PATH_NOT_FOUND
    EXPECT_FALSE(run.tempExists) << "something made the missing temporary directory";
}

TEST(Failures, AnInstallerThatIsNoProgramEndsWithBadFormatAndLeavesNothing) {
    Outcome run = RunImage("image_pass_through_no_program", "no-program", L"/S");
    ASSERT_TRUE(run.setup.started);
    EXPECT_EQ(run.setup.exitCode, 0x800700C1ul); // ERROR_BAD_EXE_FORMAT
    EXPECT_TRUE(run.leftInTemp.empty()) << "the work directory was left behind";
}

// The clean-up is the default launcher's, which removes the work directory only while the installer
// file has content: the empty file of a damaged block keeps it, with the file in it.
TEST(Failures, ADamagedInstallerBlockEndsWithFileCorrupt) {
    Outcome run = RunImage("image_pass_through_damaged", "damaged", L"/S");
    ASSERT_TRUE(run.setup.started);
    EXPECT_FALSE(run.installerRan);
    EXPECT_EQ(run.setup.exitCode, 0x80070570ul); // ERROR_FILE_CORRUPT
    EXPECT_LE(run.leftInTemp.size(), 1u) << "more than the one work directory";
}

} // namespace
