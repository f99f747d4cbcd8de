#pragma once
// The 8-bit name of a path that the system knows in UTF-16: the path itself or its short (8.3)
// form, spelled in the ANSI code page, and only when that spelling names the same path. Characters
// the code page lacks come back from the 8-bit calls as '?' or, worse, through best fit as some
// other character ("Ł" as "L"), which names another directory without any sign; and a path in a
// double-byte or UTF-8 code page can need more bytes than it has characters.
#include "platform/types.h"
#include "platform/win32.h"

// Room for a path in its UTF-16 form, well beyond what the 8-bit calls take, so that a long path
// can still yield a short form that fits them.
#define WIDE_PATH_SIZE 1024

// Writes wide in the ANSI code page to text (capacity bytes, terminator included). 1 when it fits
// and converting it back gives exactly wide; otherwise 0, and text is "". Takes no conversion
// flags and no default character, which the UTF-8 code page refuses.
int ExactAnsiText(const WCHAR* wide, char* text, u32 capacity);

// The same for the short form of widePath, as the system gives it.
int ShortAnsiPath(const WCHAR* widePath, char* path, u32 capacity);

// Writes to spelled (capacity characters, zero included) the form of widePath that the launcher
// works with: its 8-bit spelling where ExactAnsiText gives one within capacity bytes, else that of
// its short form, so that an 8-bit program (an installer) can spell it too; where neither exists,
// widePath as it stands, all in the wide form. 0 when no form fits; spelled is then "".
int PreferredSpelling(const WCHAR* widePath, WCHAR* spelled, u32 capacity);
