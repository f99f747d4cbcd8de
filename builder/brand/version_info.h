#pragma once
// The version block (VS_VERSIONINFO) that Explorer's properties and GetFileVersionInfo read: the
// fixed numbers, one or more string tables of UTF-16 key/value pairs, and the translations.
#include "builder/brand/byte_fields.h"
#include "builder/brand/version_number.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brand {

// VS_FIXEDFILEINFO without its signature and structure version, which the writer sets.
struct FixedFileInfo {
    std::uint32_t fileVersionMs = 0; // A and B of A.B.C.D, in the high and low word
    std::uint32_t fileVersionLs = 0; // C and D
    std::uint32_t productVersionMs = 0;
    std::uint32_t productVersionLs = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMs = 0;
    std::uint32_t fileDateLs = 0;

    friend bool operator==(const FixedFileInfo&, const FixedFileInfo&) = default;
};

struct StringTable {
    std::u16string key; // language and code page in 8 hex digits, "040904B0"
    std::vector<std::pair<std::u16string, std::u16string>> strings; // in stored order

    friend bool operator==(const StringTable&, const StringTable&) = default;
};

struct VersionInfo {
    FixedFileInfo fixed;
    std::vector<StringTable> tables;
    // Each a language in the low word and a code page in the high word, as stored.
    std::vector<std::uint32_t> translations;

    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};

// The version block data of a resource. The data may come from any file: every length is checked
// against the bytes given and nesting is bounded. Throws std::invalid_argument naming the first
// problem (a length past the end, a missing or wrong fixed part, a key without its terminator).
VersionInfo ReadVersionInfo(std::span<const std::uint8_t> data);

// Every part states its length in 16 bits, the whole block's included.
inline constexpr std::uint64_t kLargestVersionBlock = UINT16_MAX;

// A block whose parts add up to more than kLargestVersionBlock bytes.
class VersionBlockTooLarge : public std::invalid_argument {
  public:
    explicit VersionBlockTooLarge(std::uint64_t size);
    // What the whole block would take.
    std::uint64_t Size() const { return size_; }

  private:
    std::uint64_t size_;
};

// The resource data of the block: every part with its length, value length and type, keys and
// text values as zero-terminated UTF-16, each part on a 4-byte boundary. Throws
// VersionBlockTooLarge when it does not fit.
Bytes WriteVersionInfo(const VersionInfo& info);

// A block for a launcher that has none: an application for 32-bit Windows, US English in UTF-16.
VersionInfo DefaultVersionInfo();

VersionNumber FileVersion(const VersionInfo& info);
VersionNumber ProductVersion(const VersionInfo& info);
void SetFileVersion(VersionInfo& info, const VersionNumber& number);
void SetProductVersion(VersionInfo& info, const VersionNumber& number);

// The string keys that Windows and its file properties know.
inline constexpr std::array<std::u16string_view, 12> kStandardVersionKeys = {
    u"Comments",     u"CompanyName",    u"FileDescription", u"FileVersion",
    u"InternalName", u"LegalCopyright", u"LegalTrademarks", u"OriginalFilename",
    u"PrivateBuild", u"ProductName",    u"ProductVersion",  u"SpecialBuild"};

bool IsStandardVersionKey(std::u16string_view key);

// True when a block holding only this string, besides the fixed part and one translation, fits
// the 65535 bytes a version block has at most.
bool FitsVersionBlock(const std::u16string& key, const std::u16string& value);

// Sets key to value in every string table, where it keeps its place; a new key goes last. A block
// without a string table gets one for its first translation.
void SetVersionString(VersionInfo& info, const std::u16string& key, const std::u16string& value);

} // namespace brand
