/*
 * Renders the branding of a setup in two forms: aligned text on standard output, and an ordered
 * JSON object that is returned. Both read the same Branding value without changing it, and both
 * show only the first string table of the version block. The text form passes strings through
 * brand::Printable before they reach the terminal, while the JSON form keeps them unescaped and
 * leaves escaping to the serializer.
 */
#include "builder/cli/branding_listing.h"

#include "builder/brand/utf16.h"
#include "builder/brand/version_number.h"

#include <cstdio>
#include <string>

namespace setup_pack {

namespace {

using nlohmann::ordered_json;

constexpr const char* kLineFormat = "%-10s %s\n";
// A key longer than 20 characters is printed whole and pushes its value to the right.
constexpr const char* kStringFormat = "  %-20s %s\n";

// A 48 by 48 image of 32 bits gives "48x48 (32-bit)".
std::string IconText(const brand::IconGroupEntry& icon) {
    return std::to_string(icon.width) + "x" + std::to_string(icon.height) + " (" +
           std::to_string(icon.bitCount) + "-bit)";
}

std::string IconsText(const brand::Branding& branding) {
    // An absent group reads "none"; a group that is present without entries falls through the loop
    // and gets its own wording at the end.
    if (!branding.icons) {
        return "none";
    }
    std::string text;
    for (const brand::IconGroupEntry& icon : *branding.icons) {
        text += (text.empty() ? "" : ", ") + IconText(icon);
    }
    return text.empty() ? "an empty icon group" : text;
}

// A string of the version block as a terminal may print it.
std::string Shown(std::u16string_view text) {
    return brand::Printable(brand::Utf8FromUtf16(text));
}

// The pointer leads into `version`, so it is valid only as long as that object; null means there
// is no table.
const brand::StringTable* FirstTable(const brand::VersionInfo& version) {
    return version.tables.empty() ? nullptr : &version.tables.front();
}

} // namespace

void PrintBrandingTable(const brand::Branding& branding) {
    std::printf("\n");
    std::printf(kLineFormat, "ICON", IconsText(branding).c_str());
    if (branding.version) {
        const std::string numbers = "file " + brand::VersionText(FileVersion(*branding.version)) +
                                    ", product " +
                                    brand::VersionText(ProductVersion(*branding.version));
        std::printf(kLineFormat, "VERSION", numbers.c_str());
        if (const brand::StringTable* table = FirstTable(*branding.version)) {
            for (const auto& [key, value] : table->strings) {
                std::printf(kStringFormat, Shown(key).c_str(), Shown(value).c_str());
            }
        }
    } else {
        std::printf(kLineFormat, "VERSION", "none");
    }
    // No value means there is no manifest, an empty one that the manifest asks for no level;
    // otherwise the level's own text is shown.
    const std::string level = !branding.executionLevel           ? "no manifest"
                              : branding.executionLevel->empty() ? "not requested"
                                                                 : *branding.executionLevel;
    std::printf(kLineFormat, "EXECUTION", brand::Printable(level).c_str());
    for (const std::string& problem : branding.problems) {
        std::printf(kLineFormat, "DAMAGED", brand::Printable(problem).c_str());
    }
}

ordered_json BrandingJson(const brand::Branding& branding) {
    ordered_json out;
    // A default-constructed value is null, so the key is present even without icons. An icon group
    // with no entries becomes [] instead.
    out["icons"] = ordered_json();
    if (branding.icons) {
        out["icons"] = ordered_json::array();
        for (const brand::IconGroupEntry& icon : *branding.icons) {
            out["icons"].push_back({{"width", icon.width},
                                    {"height", icon.height},
                                    {"bit_count", icon.bitCount},
                                    {"bytes", icon.bytes}});
        }
    }
    out["file_version"] = ordered_json();
    out["product_version"] = ordered_json();
    out["version_strings"] = ordered_json();
    if (branding.version) {
        out["file_version"] = brand::VersionText(FileVersion(*branding.version));
        out["product_version"] = brand::VersionText(ProductVersion(*branding.version));
        // Set before the table is looked up, so that a version block without strings gives {} and
        // not null.
        out["version_strings"] = ordered_json::object();
        if (const brand::StringTable* table = FirstTable(*branding.version)) {
            for (const auto& [key, value] : table->strings) {
                out["version_strings"][brand::Utf8FromUtf16(key)] = brand::Utf8FromUtf16(value);
            }
        }
    }
    // Both branches are spelled as ordered_json because the conditional operator needs one common
    // type. An empty level stays "", distinct from null.
    out["execution_level"] =
        branding.executionLevel ? ordered_json(*branding.executionLevel) : ordered_json();
    out["problems"] = branding.problems;
    return out;
}

} // namespace setup_pack
