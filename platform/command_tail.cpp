#include "platform/command_tail.h"

static int IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// A quoted name ends with its closing quote, even when no blank follows: "a"b is the name a and
// the tail b, as the splitter reads it (the C runtimes would read one name there).
static const wchar_t* SkipProgramName(const wchar_t* at) {
    if (*at == L'"') {
        for (at++; *at != 0 && *at != L'"'; at++) {
        }
        return *at == L'"' ? at + 1 : at;
    }
    while (*at != 0 && !IsBlank(*at)) {
        at++;
    }
    return at;
}

const wchar_t* CommandLineTail(const wchar_t* commandLine) {
    if (commandLine == 0) {
        return L"";
    }
    const wchar_t* at = SkipProgramName(commandLine);
    while (IsBlank(*at)) {
        at++;
    }
    return at;
}
