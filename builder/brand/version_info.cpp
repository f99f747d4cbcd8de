/*
 * Reads a version resource into a VersionInfo, changes it and writes it back. The block is a tree
 * of parts that share one layout, so reading recurses from the root through ReadPart, and
 * ReadFixed and ReadBranch then take the version numbers, string tables and translations from the
 * resulting Part nodes. Writing goes from the innermost strings outwards, because a part's header
 * holds the size of all it contains. The setters work on the VersionInfo alone; the size limit is
 * applied when the finished block is written.
 */
#include "builder/brand/version_info.h"

#include "builder/brand/utf16.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace brand {

namespace {

// Every part starts with its length in bytes (without the padding after it), the length of its
// value (in code units for text, in bytes otherwise), its type, and its zero-terminated key.
constexpr std::uint32_t kPartHeaderSize = 6;
constexpr std::uint16_t kTypeBinary = 0;
constexpr std::uint16_t kTypeText = 1;
// The root, its string and translation branches, a string table, one of its strings.
constexpr int kDeepestPart = 3;

constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";
constexpr std::u16string_view kStringBranch = u"StringFileInfo";
constexpr std::u16string_view kVariableBranch = u"VarFileInfo";
constexpr std::u16string_view kTranslationKey = u"Translation";

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructureVersion = 0x00010000;
// 13 fields of 4 bytes: the signature, the structure version and the 11 numbers that ReadFixed and
// WriteFixed handle in the same order.
constexpr std::uint32_t kFixedInfoSize = 52;

// What the default block describes: VOS_NT_WINDOWS32, VFT_APP, VS_FFI_FILEFLAGSMASK; US English
// (0x0409) in the UTF-16 code page (1200).
constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kTypeApplication = 1;
constexpr std::uint32_t kAllFileFlags = 0x3F;
constexpr std::uint32_t kUsEnglishUtf16 = 0x04B00409;

// One node of the parsed tree. The key is a copy, but value points into the data given to
// ReadVersionInfo, so a Part must not outlive those bytes.
struct Part {
    std::u16string key;
    std::uint16_t type = kTypeBinary;
    std::span<const std::uint8_t> value;
    std::vector<Part> children;
};

// Each part starts on a multiple of 4 bytes.
constexpr std::uint64_t kPartAlignment = 4;

std::uint64_t AlignToDword(std::uint64_t offset) {
    return bytes::AlignUp(offset, kPartAlignment);
}

void PadToDword(Bytes& out) {
    out.resize(AlignToDword(out.size()));
}

// The code units followed by a terminating zero unit.
void AppendUtf16z(Bytes& out, std::u16string_view text) {
    for (const char16_t unit : text) {
        bytes::AppendLe16(out, unit);
    }
    bytes::AppendLe16(out, 0);
}

// Text without a terminator is taken up to the end of the bytes, and an odd last byte is ignored.
std::u16string TextUpToZero(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = bytes::ReadLe16(bytes, at);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

// The part that starts `bytes`, which ends where its parent does.
Part ReadPart(std::span<const std::uint8_t> bytes, int depth) {
    if (bytes.size() < kPartHeaderSize) {
        throw std::invalid_argument("a part is cut short before its header ends");
    }
    const std::uint16_t length = bytes::ReadLe16(bytes, 0);
    // The minimum keeps the loop over children moving forward, since a length of 0 would leave it
    // at the same offset for good. The maximum confines a part to its parent; the reads below go
    // through own, which is cut to this length.
    if (length < kPartHeaderSize || length > bytes.size()) {
        throw std::invalid_argument("a part's length of " + std::to_string(length) +
                                    " bytes does not fit the " + std::to_string(bytes.size()) +
                                    " bytes it stands in");
    }
    const auto own = bytes.first(length);
    Part part;
    part.type = bytes::ReadLe16(own, 4);
    std::uint64_t at = kPartHeaderSize;
    for (;; at += 2) {
        if (at + 2 > own.size()) {
            throw std::invalid_argument("a part's key has no terminating zero");
        }
        const char16_t unit = bytes::ReadLe16(own, at);
        if (unit == 0) {
            break;
        }
        part.key.push_back(unit);
    }
    // Aligning from the start of this part matches aligning from the start of the block, because
    // parts themselves start on multiples of 4. A key of 15 units ends at 6 + 32 = 38, so its
    // value starts at 40.
    at = AlignToDword(at + 2);
    const std::uint64_t valueSize =
        std::uint64_t{bytes::ReadLe16(own, 2)} * (part.type == kTypeText ? 2 : 1);
    // Writers disagree on whether text lengths count bytes or code units; what lies within the
    // part is taken, and text ends at its zero.
    const std::uint64_t valueStart = std::min<std::uint64_t>(at, own.size());
    part.value = own.subspan(valueStart, std::min(valueSize, own.size() - valueStart));
    // Strings are leaves, so whatever follows their value is left unread. This also bounds the
    // recursion at four levels, however deeply the data nests.
    if (depth == kDeepestPart) {
        return part;
    }
    for (at = AlignToDword(valueStart + part.value.size()); at < own.size();) {
        part.children.push_back(ReadPart(own.subspan(at), depth + 1));
        // ReadPart has already checked the child's length. It leaves out the padding, hence the
        // rounding: a child of 30 bytes at offset 40 puts the next one at 72.
        at = AlignToDword(at + bytes::ReadLe16(own, at));
    }
    return part;
}

FixedFileInfo ReadFixed(std::span<const std::uint8_t> value) {
    if (value.size() < kFixedInfoSize || bytes::ReadLe32(value, 0) != kFixedSignature) {
        throw std::invalid_argument("the fixed part with the version numbers is missing");
    }
    FixedFileInfo fixed;
    std::uint32_t* const fields[] = {
        &fixed.fileVersionMs,    &fixed.fileVersionLs, &fixed.productVersionMs,
        &fixed.productVersionLs, &fixed.fileFlagsMask, &fixed.fileFlags,
        &fixed.fileOs,           &fixed.fileType,      &fixed.fileSubtype,
        &fixed.fileDateMs,       &fixed.fileDateLs};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        *fields[i] = bytes::ReadLe32(value, 8 + 4 * i);
    }
    return fixed;
}

// Branches and variables with other keys are skipped, so they are absent when the info is written
// again.
void ReadBranch(const Part& branch, VersionInfo& info) {
    if (branch.key == kStringBranch) {
        for (const Part& table : branch.children) {
            StringTable read{table.key, {}};
            for (const Part& string : table.children) {
                read.strings.emplace_back(string.key, TextUpToZero(string.value));
            }
            info.tables.push_back(std::move(read));
        }
    } else if (branch.key == kVariableBranch) {
        for (const Part& variable : branch.children) {
            if (variable.key != kTranslationKey) {
                continue;
            }
            for (std::size_t at = 0; at + 4 <= variable.value.size(); at += 4) {
                info.translations.push_back(bytes::ReadLe32(variable.value, at));
            }
        }
    }
}

// valueLength is passed separately from value because its unit depends on the type: code units for
// text, bytes for binary. The children must be finished parts.
Bytes WritePart(std::u16string_view key, std::uint16_t type, std::uint16_t valueLength,
                std::span<const std::uint8_t> value, const std::vector<Bytes>& children) {
    Bytes out(kPartHeaderSize);
    AppendUtf16z(out, key);
    PadToDword(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes in front of each child, not behind it, so that the part's own length does
        // not count any after its last child.
        PadToDword(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // A part too long for its length field makes the block that holds it too long as well, which
    // WriteVersionInfo refuses with the whole size.
    bytes::WriteLe16(out, 0, static_cast<std::uint16_t>(out.size()));
    bytes::WriteLe16(out, 2, valueLength);
    bytes::WriteLe16(out, 4, type);
    return out;
}

// The terminating zero counts in the value length: "1.0" gives 4 units, which take 8 bytes. With a
// key of 11 units the value starts at 32 and the part is 40 bytes long.
Bytes WriteString(const std::u16string& key, const std::u16string& value) {
    Bytes text;
    AppendUtf16z(text, value);
    return WritePart(key, kTypeText, static_cast<std::uint16_t>(value.size() + 1), text, {});
}

Bytes WriteFixed(const FixedFileInfo& fixed) {
    Bytes out;
    for (const std::uint32_t field :
         {kFixedSignature, kFixedStructureVersion, fixed.fileVersionMs, fixed.fileVersionLs,
          fixed.productVersionMs, fixed.productVersionLs, fixed.fileFlagsMask, fixed.fileFlags,
          fixed.fileOs, fixed.fileType, fixed.fileSubtype, fixed.fileDateMs, fixed.fileDateLs}) {
        bytes::AppendLe32(out, field);
    }
    return out;
}

// Takes the four 16-bit numbers from most to least significant: 0x00010002 and 0x00030004 become
// 1, 2, 3, 4.
VersionNumber Split(std::uint32_t high, std::uint32_t low) {
    return {static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
            static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
}

// The key puts the language before the code page, the reverse of their order in the number:
// 0x04B00409 becomes 040904B0. Eight digits and the zero fill the buffer exactly.
std::u16string TableKey(std::uint32_t translation) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", translation & 0xFFFF, translation >> 16);
    return Utf16FromUtf8(key);
}

} // namespace

VersionBlockTooLarge::VersionBlockTooLarge(std::uint64_t size)
    : std::invalid_argument("the version block would take " + std::to_string(size) + " bytes, " +
                            std::to_string(size - kLargestVersionBlock) + " more than the " +
                            std::to_string(kLargestVersionBlock) + " it can hold"),
      size_(size) {}

VersionInfo ReadVersionInfo(std::span<const std::uint8_t> data) {
    const Part root = ReadPart(data, 0);
    if (root.key != kRootKey) {
        throw std::invalid_argument("it does not start with the VS_VERSION_INFO key");
    }
    VersionInfo info;
    info.fixed = ReadFixed(root.value);
    for (const Part& branch : root.children) {
        ReadBranch(branch, info);
    }
    return info;
}

Bytes WriteVersionInfo(const VersionInfo& info) {
    std::vector<Bytes> tables;
    for (const StringTable& table : info.tables) {
        std::vector<Bytes> strings;
        for (const auto& [key, value] : table.strings) {
            strings.push_back(WriteString(key, value));
        }
        tables.push_back(WritePart(table.key, kTypeText, 0, {}, strings));
    }
    Bytes translations;
    for (const std::uint32_t translation : info.translations) {
        bytes::AppendLe32(translations, translation);
    }
    std::vector<Bytes> branches;
    if (!tables.empty()) {
        branches.push_back(WritePart(kStringBranch, kTypeText, 0, {}, tables));
    }
    if (!translations.empty()) {
        const Bytes variable =
            WritePart(kTranslationKey, kTypeBinary, static_cast<std::uint16_t>(translations.size()),
                      translations, {});
        branches.push_back(WritePart(kVariableBranch, kTypeText, 0, {}, {variable}));
    }
    const Bytes fixed = WriteFixed(info.fixed);
    Bytes block = WritePart(kRootKey, kTypeBinary, kFixedInfoSize, fixed, branches);
    // The real size is compared, since the 16-bit length in the header may have wrapped: a block
    // of 70,000 bytes would state 4,464.
    if (block.size() > kLargestVersionBlock) {
        throw VersionBlockTooLarge(block.size());
    }
    return block;
}

// Has a translation but no string table; SetVersionString adds the table with the first string.
VersionInfo DefaultVersionInfo() {
    VersionInfo info;
    info.fixed.fileFlagsMask = kAllFileFlags;
    info.fixed.fileOs = kOsNtWindows32;
    info.fixed.fileType = kTypeApplication;
    info.translations.push_back(kUsEnglishUtf16);
    return info;
}

VersionNumber FileVersion(const VersionInfo& info) {
    return Split(info.fixed.fileVersionMs, info.fixed.fileVersionLs);
}

VersionNumber ProductVersion(const VersionInfo& info) {
    return Split(info.fixed.productVersionMs, info.fixed.productVersionLs);
}

// Changes the fixed part only; a version that also stands as text in the string tables stays as it
// was. Widening before the shift keeps a first number of 0x8000 or more from overflowing int.
void SetFileVersion(VersionInfo& info, const VersionNumber& number) {
    info.fixed.fileVersionMs = std::uint32_t{number[0]} << 16 | number[1];
    info.fixed.fileVersionLs = std::uint32_t{number[2]} << 16 | number[3];
}

void SetProductVersion(VersionInfo& info, const VersionNumber& number) {
    info.fixed.productVersionMs = std::uint32_t{number[0]} << 16 | number[1];
    info.fixed.productVersionLs = std::uint32_t{number[2]} << 16 | number[3];
}

void SetVersionString(VersionInfo& info, const std::u16string& key, const std::u16string& value) {
    if (info.tables.empty()) {
        // The new table's key is derived from the first translation, so one has to exist before
        // front() is called.
        if (info.translations.empty()) {
            info.translations.push_back(kUsEnglishUtf16);
        }
        info.tables.push_back({TableKey(info.translations.front()), {}});
    }
    // The value goes into every table, whatever its language. Keys are matched exactly, case
    // included, and only the first match in a table is replaced.
    for (StringTable& table : info.tables) {
        auto found = std::find_if(table.strings.begin(), table.strings.end(),
                                  [&](const auto& string) { return string.first == key; });
        if (found != table.strings.end()) {
            found->second = value;
        } else {
            table.strings.emplace_back(key, value);
        }
    }
}

bool IsStandardVersionKey(std::u16string_view key) {
    return std::find(kStandardVersionKeys.begin(), kStandardVersionKeys.end(), key) !=
           kStandardVersionKeys.end();
}

// Tries it out by writing a default block with this one string. The answer is for the string
// alone: a block that already holds others can still become too large with it.
bool FitsVersionBlock(const std::u16string& key, const std::u16string& value) {
    VersionInfo info = DefaultVersionInfo();
    SetVersionString(info, key, value);
    try {
        WriteVersionInfo(info);
        return true;
    } catch (const VersionBlockTooLarge&) {
        return false;
    }
}

} // namespace brand
