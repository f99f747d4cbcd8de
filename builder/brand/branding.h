#pragma once
// What makes a setup the company's own: the icon, the version block and the manifest's execution
// level, as resources put beside (and in place of) the launcher's own.
#include "builder/brand/byte_fields.h"
#include "builder/brand/icon_group.h"
#include "builder/brand/version_info.h"
#include "builder/pe/resource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brand {

struct BrandOptions {
    std::optional<std::filesystem::path> icon;
    // "A.B.C.D" each, already checked with ParseVersionNumber. One given alone sets both.
    std::optional<std::string> fileVersion;
    std::optional<std::string> productVersion;
    // "KEY=VALUE" each, already checked with ParseVersionString; later ones win over the strings
    // that the version numbers set.
    std::vector<std::string> versionStrings;
    std::optional<std::string> executionLevel; // one of kExecutionLevels
    std::optional<std::filesystem::path> manifest;
};

// The whole content of an input file; throws (naming the file) when it cannot be read or is
// larger than the limit, which is checked before anything is read.
using FileReader = std::function<Bytes(const std::filesystem::path&, std::uintmax_t limit)>;

// "CompanyName=Example Ltd" as key and value. Throws std::invalid_argument naming the key for
// text without '=', an empty key, text that is not UTF-8 or holds a control character, or a
// string too long for a version block.
std::pair<std::u16string, std::u16string> ParseVersionString(std::string_view text);

// The resources that carry the options, each under the name and language of the stub resource it
// replaces (for icons those of the stub's icon group): icon images numbered from 1 and their
// group for --icon; the stub's version block with the numbers and strings set; the manifest from
// --manifest or the stub's, with the execution level set. Nothing for what the options leave
// alone. pe::ReplaceResources then drops every stub resource of these types, old icon images
// included.
//
// Throws BrandError naming the file for an icon or manifest that is not usable,
// BrandArgumentError naming the keys for version strings that do not fit the block together, and
// pe::FormatError when the stub's own version block or manifest, needed for an edit, is damaged.
std::vector<pe::Resource> BrandResources(std::span<const pe::Resource> stubResources,
                                         const BrandOptions& options, const FileReader& read);

// The face a built setup shows, read back for listings. Each part is absent when the image has no
// such resource; a part that cannot be read has its problem instead.
struct Branding {
    std::optional<std::vector<IconGroupEntry>> icons;
    std::optional<VersionInfo> version;
    // The level the manifest asks for where Windows reads it, empty when it asks for none there.
    std::optional<std::string> executionLevel;
    // "version block: ...", one per part that cannot be read; for the manifest also a level
    // given twice or where Windows does not read it.
    std::vector<std::string> problems;
};

// Looks at the first icon group, version block and manifest among resources. Never throws for
// their content.
Branding ReadBranding(std::span<const pe::Resource> resources);

} // namespace brand
