// The tail of a command line after the program name, by the rule of the system's own splitter.
#include "platform/command_tail.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TailCase {
    const char* name;
    const wchar_t* commandLine;
    const wchar_t* tail;
};

const TailCase kCases[] = {
    {"QuotedNameAlone", L"\"C:\\Program Files\\setup.exe\"", L""},
    {"QuotedNameAndBlankOnly", L"\"C:\\a b\\setup.exe\" \t ", L""},
    {"QuotedNameThenArguments", L"\"C:\\a b\\setup.exe\" /S /D=C:\\x y", L"/S /D=C:\\x y"},
    {"BareNameThenArguments", L"setup.exe /S", L"/S"},
    {"BareNameEndsAtTab", L"setup.exe\t\t/S", L"/S"},
    {"BareNameKeepsItsQuotesUntilABlank", L"C:\\x\"y z\".exe /S", L"z\".exe /S"},
    {"QuotedNameEndsAtItsQuoteWithoutABlank", L"\"a\"b.exe x", L"b.exe x"},
    {"NoEscapeInsideTheQuotedName", L"\"C:\\dir\\\" rest", L"rest"},
    {"UnclosedQuoteTakesEverything", L"\"C:\\never closed /S", L""},
    {"TailKeptAsItStands", L"s.exe  \"a \\\"b\\\"\"  c\\\\ \t", L"\"a \\\"b\\\"\"  c\\\\ \t"},
    {"OutsideTheAnsiCodePage", L"s.exe \u041F\u0440 \u4E2D \U0001F600",
     L"\u041F\u0440 \u4E2D \U0001F600"},
    {"EmptyLine", L"", L""},
    {"LeadingBlankIsAnEmptyName", L" /S", L"/S"},
};

void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTailTable : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTailTable, SkipsTheNameAndTheBlanksAfterIt) {
    const TailCase& c = GetParam();
    // Wrapped in std::wstring to compare the text, as bare pointers would compare addresses.
    EXPECT_EQ(std::wstring(CommandLineTail(c.commandLine)), std::wstring(c.tail));
}

INSTANTIATE_TEST_SUITE_P(Rule, CommandLineTailTable, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(CommandLineTail, PointsIntoTheLineItself) {
    const wchar_t* line = L"setup.exe /S";
    // Nine characters of name and one blank put the tail at index 10. It is no copy, so it lives
    // only as long as the line.
    EXPECT_EQ(CommandLineTail(line), line + 10);
    // A null line must give an empty string, not null, so callers can read the result unchecked.
    EXPECT_EQ(std::wstring(CommandLineTail(nullptr)), L"");
}

} // namespace
