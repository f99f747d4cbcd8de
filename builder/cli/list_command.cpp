/*
 * Lists the payload of a setup executable, as a text table or as one JSON document on standard
 * output. RunList surveys the image, flattens each entry into a ListRow, and reads the branding
 * and the launcher kind from the same survey before it picks a form. Both forms draw on the same
 * rows, so kinds and checksum words are settled once, when a row is made. Of the two, only the
 * JSON form is handed the survey's faults.
 */
#include "builder/brand/utf16.h"
#include "builder/cli/branding_listing.h"
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/launcher_kind.h"
#include "builder/cli/path_text.h"
#include "builder/cli/setup_image.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace setup_pack {

namespace {

// One line of the listing, in words shared by the table and the JSON form.
struct ListRow {
    std::string name;
    std::string file; // empty when the launcher writes nothing for it
    std::string kind; // "stored", "compressed", "verbatim" or "damaged"
    // Set for every row; for a damaged block it is the only size known, and the two below stay 0.
    std::uint32_t resourceSize = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::optional<bool> crcHolds;        // blocks only
    std::optional<std::string> checksum; // compressed blocks only
};

// NotApplicable falls out to the empty string, but DescribeBlock filters it first, so a row holds
// either a real word or no checksum.
std::string StreamCheckWord(StreamCheck check) {
    switch (check) {
    case StreamCheck::Holds:
        return "ok";
    case StreamCheck::Mismatch:
        return "mismatch";
    case StreamCheck::Unchecked:
        return "none";
    case StreamCheck::Broken:
        return "broken";
    case StreamCheck::NotApplicable:
        break;
    }
    return "";
}

// An unreadable header leaves the sizes at 0 and both optionals empty, because nothing read from
// such a block can be reported.
void DescribeBlock(const BlockInspection& block, ListRow& row) {
    if (!block.headerReadable) {
        row.kind = "damaged";
        return;
    }
    row.kind = block.kind == BlockKind::Stored ? "stored" : "compressed";
    row.packedSize = block.packedSize;
    row.unpackedSize = block.unpackedSize;
    row.crcHolds = block.crcHolds;
    if (block.stream != StreamCheck::NotApplicable) {
        row.checksum = StreamCheckWord(block.stream);
    }
}

ListRow DescribeEntry(const PayloadEntry& entry) {
    ListRow row;
    row.name = entry.name;
    row.file = entry.fileName;
    row.resourceSize = std::uint32_t(entry.data.size());
    if (entry.block) {
        DescribeBlock(*entry.block, row);
        return row;
    }
    // Entries that were not inspected as blocks, such as numbered packs, count as their own
    // unpacked form: 500 bytes give 500, 500 and a ratio of 100.0%.
    row.kind = "verbatim";
    row.packedSize = row.unpackedSize = row.resourceSize;
    return row;
}

// Empty for a damaged or zero-length entry, which also keeps the divisions here and in RatioText
// from dividing by zero.
std::optional<double> Ratio(const ListRow& row) {
    if (row.kind == "damaged" || row.unpackedSize == 0) {
        return std::nullopt;
    }
    return double(row.packedSize) / double(row.unpackedSize);
}

std::string RatioText(const ListRow& row) {
    std::optional<double> ratio = Ratio(row);
    if (!ratio) {
        return "-";
    }
    // In whole tenths of a percent, halves rounded up: the C libraries of Linux and Windows round
    // a printed double differently, and both tools must print the same table.
    std::uint64_t tenths = (std::uint64_t(row.packedSize) * 2000 + row.unpackedSize) /
                           (std::uint64_t(row.unpackedSize) * 2);
    // Packed 1 of unpacked 16 is 6.25%: (2000 + 16) / 32 gives 63 tenths, printed as "6.3%". The
    // 64-bit operands keep the product with 2000 from overflowing.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

void PrintTable(const std::vector<ListRow>& rows) {
    // The widths are minimums: a longer name or file pushes its line to the right and is not cut
    // off.
    const char* format = "%-10s %-15s %-10s %10s %10s %7s %-6s %-8s\n";
    std::printf(format, "NAME", "FILE", "KIND", "PACKED", "UNPACKED", "RATIO", "CRC-32",
                "CHECKSUM");
    for (const ListRow& row : rows) {
        bool sized = row.kind != "damaged";
        std::string crc = row.crcHolds ? (*row.crcHolds ? "ok" : "BAD") : "-";
        // The strings made by to_string and RatioText live until the end of this full expression,
        // so their c_str() pointers hold for the call, but must not be kept past it.
        std::printf(format, row.name.c_str(), row.file.empty() ? "(never)" : row.file.c_str(),
                    row.kind.c_str(), sized ? std::to_string(row.packedSize).c_str() : "-",
                    sized ? std::to_string(row.unpackedSize).c_str() : "-", RatioText(row).c_str(),
                    crc.c_str(), row.checksum.value_or("-").c_str());
    }
}

// Every row carries the same keys in the order they are added; a value that does not apply is
// null. The sizes of a damaged block appear as 0 here, where the table shows "-".
nlohmann::ordered_json RowJson(const ListRow& row) {
    nlohmann::ordered_json item = {{"name", row.name},
                                   {"kind", row.kind},
                                   {"extracted", !row.file.empty()},
                                   {"resource_size", row.resourceSize},
                                   {"packed_size", row.packedSize},
                                   {"unpacked_size", row.unpackedSize}};
    item["file"] = row.file.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.file);
    std::optional<double> ratio = Ratio(row);
    item["ratio"] = ratio ? nlohmann::ordered_json(*ratio) : nlohmann::ordered_json();
    item["crc32_ok"] =
        row.crcHolds ? nlohmann::ordered_json(*row.crcHolds) : nlohmann::ordered_json();
    item["stream_checksum"] =
        row.checksum ? nlohmann::ordered_json(*row.checksum) : nlohmann::ordered_json();
    return item;
}

std::string HexBytes(const std::string& text) {
    std::string hex;
    // The unsigned char matters: as a negative char, byte E9 would widen to ffffffe9 and be cut to
    // "ff" by the three-byte buffer.
    for (unsigned char byte : text) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", unsigned(byte));
        hex += digits;
    }
    return hex;
}

// A path is bytes to Linux: one that is not UTF-8 is shown with U+FFFD for each invalid byte, and
// its bytes are given in hex as well, so that a program can still name the file.
void PrintJson(const ListOptions& options, const PayloadSurvey& survey,
               const std::vector<ListRow>& rows, const brand::Branding& branding,
               const std::string& launcher) {
    const std::string setup = PathText(options.setup);
    nlohmann::ordered_json document = {{"setup", setup}};
    if (!brand::IsUtf8(setup)) {
        document["setup_hex"] = HexBytes(setup);
    }
    // Created before the loop so that a setup without entries still gives an empty array, and so
    // that the key keeps its place in front of the faults.
    document["resources"] = nlohmann::ordered_json::array();
    document["faults"] = survey.faults;
    document["launcher"] = launcher;
    document["branding"] = BrandingJson(branding);
    for (const ListRow& row : rows) {
        document["resources"].push_back(RowJson(row));
    }
    // Without the replace handler, dump throws on text that is not valid UTF-8.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << '\n';
}

} // namespace

// Rows keep the survey's order: named blocks, reachable packs, then unreachable entries. Faults in
// the payload do not change the exit code.
int RunList(const ListOptions& options) {
    PayloadSurvey survey = ReadSetupImage(options.setup);
    std::vector<ListRow> rows;
    for (const PayloadEntry& entry : survey.entries) {
        rows.push_back(DescribeEntry(entry));
    }
    const std::vector<pe::Resource> launcherResources = ReadLauncherResources(survey);
    const brand::Branding branding = brand::ReadBranding(launcherResources);
    const std::string launcher = LauncherKind(launcherResources);
    if (options.json) {
        PrintJson(options, survey, rows, branding, launcher);
    } else {
        PrintTable(rows);
        PrintBrandingTable(branding);
        // The width of 10 lines the value up with the table's second column.
        std::printf("%-10s %s\n", "LAUNCHER", launcher.c_str());
    }
    return kExitOk;
}

} // namespace setup_pack
