#include "services/name_pattern.h"

#include "platform/win32.h"

static int SameLetter(wchar_t a, wchar_t b) {
    return a == b || CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// What is left of the pattern once the name is used up: stars alone, or a final ".*".
static int MatchesNothingLeft(const wchar_t* pattern) {
    while (*pattern == '*') {
        pattern++;
    }
    return pattern[0] == 0 || (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == 0);
}

// A star first takes nothing; on a mismatch the last star takes one more character and the match
// goes on from there, which finds a match whenever there is one.
int NameMatchesPattern(const wchar_t* name, u32 length, const wchar_t* pattern) {
    const wchar_t* afterStar = 0;
    u32 starTook = 0;
    u32 n = 0;
    while (n < length) {
        if (*pattern == '*') {
            afterStar = ++pattern;
            starTook = n;
        } else if (*pattern != 0 && (*pattern == '?' || SameLetter(*pattern, name[n]))) {
            pattern++;
            n++;
        } else if (afterStar != 0) {
            pattern = afterStar;
            n = ++starTook;
        } else {
            return 0;
        }
    }
    return MatchesNothingLeft(pattern);
}
