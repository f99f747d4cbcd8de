/*
 * Turns the branding options into resources that take the place of the launcher's own, and reads
 * such resources back for a listing. BrandResources runs one Add step for each kind of option
 * given; the step builds its bytes, has Replacing put them under the name and language of the
 * stub's resource of that type, and appends the result to one shared vector. The Add steps turn a
 * parser's std::invalid_argument into an exception whose type tells whether a given file, the
 * option values together or the stub is at fault. ReadBranding works the other way: a part that
 * fails becomes a line of text, and the remaining parts are still read.
 */
#include "builder/brand/branding.h"

#include "builder/brand/brand_error.h"
#include "builder/brand/icon_file.h"
#include "builder/brand/manifest.h"
#include "builder/brand/utf16.h"
#include "builder/brand/version_number.h"
#include "builder/pe/format_error.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace brand {

namespace {

constexpr std::u16string_view kFileVersionKey = u"FileVersion";
constexpr std::u16string_view kProductVersionKey = u"ProductVersion";
// The resource names a launcher without its own icon group, version block or manifest gets:
// the first id, which is also where the system looks for the manifest of an executable.
constexpr std::uint16_t kFirstId = 1;
// An icon file's offsets and sizes are 32 bits wide.
constexpr std::uintmax_t kLargestIconFile = UINT32_MAX;

// The stub's first resource of this type, or nothing.
const pe::Resource* FindOfType(std::span<const pe::Resource> resources, std::uint16_t type) {
    // The result points into the caller's span, so it is valid only as long as those resources
    // are.
    for (const pe::Resource& resource : resources) {
        if (resource.type == pe::ResourceId(type)) {
            return &resource;
        }
    }
    return nullptr;
}

// A resource of this type under the name and language of the stub's own.
pe::Resource Replacing(std::span<const pe::Resource> stub, std::uint16_t type, Bytes data) {
    pe::Resource resource;
    resource.type = type;
    resource.name = kFirstId;
    // With no resource of this type in the stub, the name stays the first id and the language
    // keeps the default of pe::Resource.
    if (const pe::Resource* own = FindOfType(stub, type)) {
        resource.name = own->name;
        resource.language = own->language;
    }
    resource.data = std::move(data);
    return resource;
}

// Appends one resource per image and then the group that refers to them. Only a parse failure is
// caught here, because the reader's own exceptions already name the file.
void AddIcon(std::span<const pe::Resource> stub, const std::filesystem::path& path,
             const FileReader& read, std::vector<pe::Resource>& out) {
    std::vector<IconImage> images;
    try {
        images = ParseIconFile(read(path, kLargestIconFile));
    } catch (const std::invalid_argument& error) {
        throw BrandError(path.string() + ": not a usable icon file: " + error.what());
    }
    // The group is made while the images are still whole; the loop below moves their data out. Its
    // language is also the one given to each image.
    pe::Resource group = Replacing(stub, pe::kTypeGroupIcon, MakeIconGroup(images, kFirstId));
    std::uint16_t id = kFirstId;
    for (IconImage& image : images) {
        // Ids count up from the same first id that MakeIconGroup was given, so three images become
        // 1, 2 and 3 in the order of the file. An icon file's image count is 16 bits wide, so the
        // ids end at 65535 at the latest and none repeats.
        pe::Resource icon{pe::kTypeIcon, id++, group.language, 0, std::move(image.data)};
        out.push_back(std::move(icon));
    }
    out.push_back(std::move(group));
}

// The block that edits start from. A stub without one gets the defaults, but one that cannot be
// read is an error: falling back to the defaults there would silently drop the launcher's own
// strings.
VersionInfo StubVersion(std::span<const pe::Resource> stub) {
    const pe::Resource* own = FindOfType(stub, pe::kTypeVersion);
    if (own == nullptr) {
        return DefaultVersionInfo();
    }
    try {
        return ReadVersionInfo(own->data);
    } catch (const std::invalid_argument& error) {
        throw pe::FormatError(std::string("its version block cannot be read: ") + error.what());
    }
}

// "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with "and", the ones between with commas. Two names give "A and
        // B", and a single name stands alone because the first position is tested before the last.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

bool WantsVersion(const BrandOptions& options) {
    return options.fileVersion || options.productVersion || !options.versionStrings.empty();
}

// Edits a copy of the stub's version information and writes it out whole, so strings and numbers
// the options do not mention are carried over.
void AddVersion(std::span<const pe::Resource> stub, const BrandOptions& options,
                std::vector<pe::Resource>& out) {
    VersionInfo info = StubVersion(stub);
    const std::optional<std::string> file =
        options.fileVersion ? options.fileVersion : options.productVersion;
    const std::optional<std::string> product =
        options.productVersion ? options.productVersion : options.fileVersion;
    // A version is held twice in the block, as a number and as a string, and both are set together
    // so that they agree. The string keeps the text as it was given.
    if (file) {
        SetFileVersion(info, ParseVersionNumber(*file));
        SetVersionString(info, std::u16string(kFileVersionKey), Utf16FromUtf8(*file));
    }
    if (product) {
        SetProductVersion(info, ParseVersionNumber(*product));
        SetVersionString(info, std::u16string(kProductVersionKey), Utf16FromUtf8(*product));
    }
    std::vector<std::string> keys;
    // These come after the versions on purpose: "FileVersion=beta" replaces the string set above
    // while the numeric file version stays.
    for (const std::string& text : options.versionStrings) {
        auto [key, value] = ParseVersionString(text);
        SetVersionString(info, key, value);
        // The keys are kept for the error message only, in printable form.
        keys.push_back(Printable(Utf8FromUtf16(key)));
    }
    Bytes data;
    try {
        // The total size is known only here. Each string passed FitsVersionBlock alone in
        // ParseVersionString, yet several of them can still be too much together.
        data = WriteVersionInfo(info);
    } catch (const VersionBlockTooLarge& error) {
        if (keys.empty()) {
            // The version numbers' short strings only tip a block the stub has all but filled.
            throw pe::FormatError(std::string("its version block cannot take the version "
                                              "numbers: ") +
                                  error.what());
        }
        const char* fit = keys.size() == 1 ? " does not fit" : " do not fit together";
        throw BrandArgumentError("--version-string: " + Listed(keys) + fit +
                                 " with the launcher's own strings: " + error.what());
    }
    out.push_back(Replacing(stub, pe::kTypeVersion, std::move(data)));
}

// A view of the same bytes, not a copy, so it must not outlive them or be used after the vector
// changes.
std::string_view Text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes GivenManifest(const std::filesystem::path& path, const FileReader& read) {
    Bytes data = read(path, kLargestManifest);
    try {
        CheckManifest(Text(data));
    } catch (const std::invalid_argument& error) {
        throw BrandError(path.string() + ": not a usable manifest: " + error.what());
    }
    return data;
}

void AddManifest(std::span<const pe::Resource> stub, const BrandOptions& options,
                 const FileReader& read, std::vector<pe::Resource>& out) {
    Bytes data;
    // A given manifest wins over the stub's. The last branch is reached only with an execution
    // level to set, since BrandResources calls this for one of the two options.
    if (options.manifest) {
        data = GivenManifest(*options.manifest, read);
    } else if (const pe::Resource* own = FindOfType(stub, pe::kTypeManifest)) {
        data.assign(own->data.begin(), own->data.end());
    } else {
        throw pe::FormatError("it has no manifest whose execution level --execution-level could "
                              "set; give one with --manifest");
    }
    if (options.executionLevel) {
        try {
            // The edited manifest is a string of its own, so data can be overwritten without
            // touching the text being read.
            const std::string text = WithExecutionLevel(Text(data), *options.executionLevel);
            data.assign(text.begin(), text.end());
        } catch (const std::invalid_argument& error) {
            throw pe::FormatError(std::string("its manifest cannot be read: ") + error.what());
        }
    }
    out.push_back(Replacing(stub, pe::kTypeManifest, std::move(data)));
}

// A manifest that could make a reader see another level than Windows takes.
void AddLevelProblems(const ExecutionLevelElements& level, std::vector<std::string>& problems) {
    // The two checks are independent: two levels read and one ignored add two lines.
    if (level.read > 1) {
        problems.push_back("manifest: " + std::to_string(level.read) +
                           " execution levels where Windows reads one; the first is listed");
    }
    if (level.ignored > 0) {
        problems.push_back("manifest: " + std::to_string(level.ignored) +
                           " requestedExecutionLevel element(s) outside trustInfo/security/"
                           "requestedPrivileges of the assembly namespaces, which Windows ignores");
    }
}

// Runs read on the resource, turning a problem into a line of `problems`.
template <typename Read>
auto ReadPart(const pe::Resource* resource, const char* part, Read read,
              std::vector<std::string>& problems) -> std::optional<decltype(read(*resource))> {
    // A missing resource is not a problem and adds no line. A failed read returns nothing as well,
    // so only the added line tells the two apart.
    if (resource == nullptr) {
        return std::nullopt;
    }
    try {
        return read(*resource);
    } catch (const std::exception& error) {
        problems.push_back(std::string(part) + ": " + error.what());
        return std::nullopt;
    }
}

} // namespace

// Splits at the first '=', so "Note=a=b" has the key "Note" and the value "a=b". The value may be
// empty, the key may not.
std::pair<std::u16string, std::u16string> ParseVersionString(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        throw std::invalid_argument("\"" + std::string(text) + "\" is not of the form KEY=VALUE");
    }
    if (equals == 0) {
        throw std::invalid_argument("\"" + std::string(text) + "\" has no key before its '='");
    }
    const std::string_view key = text.substr(0, equals);
    std::pair<std::u16string, std::u16string> parsed{Utf16FromUtf8(key),
                                                     Utf16FromUtf8(text.substr(equals + 1))};
    const auto control = [](char16_t unit) { return IsControl(unit); };
    if (std::any_of(parsed.first.begin(), parsed.first.end(), control) ||
        std::any_of(parsed.second.begin(), parsed.second.end(), control)) {
        throw std::invalid_argument("the string " + Printable(key) +
                                    " holds a control character, which a listing would hide");
    }
    // This tests the one string by itself; whether all strings fit together is found out when
    // AddVersion writes the block.
    if (!FitsVersionBlock(parsed.first, parsed.second)) {
        throw std::invalid_argument("the string " + Printable(key) +
                                    " is longer than a version block can hold (" +
                                    std::to_string(kLargestVersionBlock) + " bytes in all)");
    }
    return parsed;
}

std::vector<pe::Resource> BrandResources(std::span<const pe::Resource> stubResources,
                                         const BrandOptions& options, const FileReader& read) {
    std::vector<pe::Resource> out;
    // Each step runs only if its options are set, and an exception from any of them leaves the
    // caller with no resources at all rather than some.
    if (options.icon) {
        AddIcon(stubResources, *options.icon, read, out);
    }
    if (WantsVersion(options)) {
        AddVersion(stubResources, options, out);
    }
    if (options.executionLevel || options.manifest) {
        AddManifest(stubResources, options, read, out);
    }
    return out;
}

Branding ReadBranding(std::span<const pe::Resource> resources) {
    Branding branding;
    branding.icons = ReadPart(
        FindOfType(resources, pe::kTypeGroupIcon), "icon group",
        [](const pe::Resource& r) { return ReadIconGroup(r.data); }, branding.problems);
    branding.version = ReadPart(
        FindOfType(resources, pe::kTypeVersion), "version block",
        [](const pe::Resource& r) { return ReadVersionInfo(r.data); }, branding.problems);
    const std::optional<ExecutionLevelElements> level = ReadPart(
        FindOfType(resources, pe::kTypeManifest), "manifest",
        [](const pe::Resource& r) { return ReadExecutionLevel(Text(r.data)); }, branding.problems);
    if (level) {
        // A manifest that can be read but asks for no level still sets this field; it stays unset
        // only when the manifest is missing or unreadable.
        branding.executionLevel = level->level.value_or("");
        AddLevelProblems(*level, branding.problems);
    }
    return branding;
}

} // namespace brand
