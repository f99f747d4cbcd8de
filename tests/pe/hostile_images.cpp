/*
 * Builds executables, manifests and an icon that are very large, repetitive or out of order, to
 * try out a reader of such files. The resource functions grow a Section from front to back: a
 * table is reserved first, its children are appended, and Entry then fills in the offsets they
 * got. Build hands the finished bytes to ImageWithResourceSection, which wraps them in an
 * executable. HostileInputs pairs file names with functions that make the inputs on demand.
 */
#include "tests/pe/hostile_images.h"

#include "builder/pe/pe_format.h"
#include "builder/pe/resource.h"
#include "tests/pe/crafted_image.h"

#include <algorithm>
#include <string_view>

namespace pe_test {

namespace {

using namespace pe::format;
constexpr std::uint32_t kFlag = kResourceEntryFlag;
constexpr std::uint32_t kTableSize = kResourceTableSize;
constexpr std::uint32_t kEntrySize = kResourceEntrySize;
constexpr std::uint32_t kDataEntrySize = kResourceDataEntrySize;
constexpr std::uint32_t kLongName = pe::kMaxNameLength;
// The entry counts in a resource table are 16-bit fields.
constexpr std::uint32_t kMostEntries = 0xFFFF;

// A resource section written front to back; every offset is from its start.
class Section {
  public:
    // Reserves the head and all entry slots at once, because entries must follow their table
    // without a gap while their targets are not known yet. Neither count may exceed 65535. The
    // offset comes back without the subtable flag, which the caller adds.
    std::uint32_t Table(std::uint32_t named, std::uint32_t ids) {
        const std::uint32_t at = Grow(kTableSize + (named + ids) * kEntrySize);
        WriteLe16(bytes_, at + 12, static_cast<std::uint16_t>(named));
        WriteLe16(bytes_, at + 14, static_cast<std::uint16_t>(ids));
        return at;
    }
    // index counts through the named entries first and then the IDs, and must be below their sum,
    // since the write goes straight to that slot.
    void Entry(std::uint32_t table, std::uint32_t index, std::uint32_t key, std::uint32_t target) {
        const std::uint32_t at = table + kTableSize + index * kEntrySize;
        WriteLe32(bytes_, at, key);
        WriteLe32(bytes_, at + 4, target);
    }
    // Returns the offset with the flag already set, ready to be an entry's key.
    std::uint32_t Name(std::u16string_view text) {
        const std::uint32_t at = Grow(2 + 2 * static_cast<std::uint32_t>(text.size()));
        WriteLe16(bytes_, at, static_cast<std::uint16_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) {
            WriteLe16(bytes_, at + 2 + 2 * static_cast<std::uint32_t>(i), text[i]);
        }
        return at | kFlag;
    }
    // A data entry for `size` bytes at `offset` in the section.
    std::uint32_t Data(std::uint32_t offset, std::uint32_t size, std::uint32_t sectionRva) {
        const std::uint32_t at = Grow(kDataEntrySize);
        // This is an RVA, so sectionRva has to match the number of empty sections later passed to
        // Build.
        WriteLe32(bytes_, at, sectionRva + offset);
        WriteLe32(bytes_, at + 4, size);
        return at;
    }
    std::uint32_t Bytes(std::string_view content) {
        const std::uint32_t at = Grow(static_cast<std::uint32_t>(content.size()));
        std::copy(content.begin(), content.end(), bytes_.begin() + at);
        return at;
    }
    Image Build(std::uint32_t emptySections = 0) const {
        return ImageWithResourceSection(bytes_, emptySections);
    }

  private:
    // Returns where the new zeroed bytes begin and rounds the end up to 4, so that the next block
    // starts aligned: 10 bytes at offset 0 leave the section 12 long. Callers get offsets rather
    // than pointers, as growing may move the bytes.
    std::uint32_t Grow(std::uint32_t size) {
        const auto at = static_cast<std::uint32_t>(bytes_.size());
        bytes_.resize(((at + size + 3) & ~3u));
        return at;
    }
    Image bytes_;
};

// Distinct long names in ascending order.
std::u16string LongName(std::uint32_t index) {
    std::u16string name(kLongName, u'T');
    // Writes index in base 26 into the last five characters, lowest digit last, so 27 ends in
    // AAABB. With equal lengths the names ascend with index, up to 26^5 of them.
    for (int digit = 0; digit < 5; ++digit, index /= 26) {
        name[kLongName - 1 - digit] = static_cast<char16_t>(u'A' + index % 26);
    }
    return name;
}

} // namespace

Image OutOfOrderLanguages(std::uint32_t types, std::uint32_t names) {
    Section s;
    const std::uint32_t root = s.Table(types, 0);
    // One zero-length data entry serves every language entry, so the section grows by tables and
    // names alone.
    const std::uint32_t data = s.Data(0, 0, ResourceSectionRva(0));
    for (std::uint32_t t = 0; t < types; ++t) {
        const std::uint32_t typeTable = s.Table(0, names);
        s.Entry(root, t, s.Name(LongName(t)), kFlag | typeTable);
        for (std::uint32_t n = 0; n < names; ++n) {
            const std::uint32_t languages = s.Table(0, 2);
            s.Entry(typeTable, n, n + 1, kFlag | languages);
            // Language 2 before language 1 breaks the ascending order the format asks of IDs, once
            // under each name.
            s.Entry(languages, 0, 2, data);
            s.Entry(languages, 1, 1, data);
        }
    }
    return s.Build();
}

Image ManyIdEntries(std::uint32_t types, std::uint32_t names) {
    Section s;
    const std::uint32_t root = s.Table(0, types);
    const std::uint32_t data = s.Data(0, 0, ResourceSectionRva(0));
    for (std::uint32_t t = 0; t < types; ++t) {
        const std::uint32_t typeTable = s.Table(0, names);
        // Types count up from 100 and names from 1, so here the entries of each table do ascend.
        s.Entry(root, t, 100 + t, kFlag | typeTable);
        for (std::uint32_t n = 0; n < names; ++n) {
            const std::uint32_t languages = s.Table(0, 1);
            s.Entry(typeTable, n, n + 1, kFlag | languages);
            s.Entry(languages, 0, 0, data);
        }
    }
    return s.Build();
}

// One type holding count named resources, none of which find_payload asks for, since each name
// starts with X.
Image UnreachablePayloadNames(std::uint32_t count) {
    Section s;
    const std::uint32_t root = s.Table(1, 0);
    const std::uint32_t data = s.Data(0, 0, ResourceSectionRva(0));
    const std::uint32_t typeTable = s.Table(count, 0);
    s.Entry(root, 0, s.Name(u"MYRES"), kFlag | typeTable);
    for (std::uint32_t n = 0; n < count; ++n) {
        std::u16string name = u"X00000";
        // Fills five hexadecimal digits from the right, using up a copy of n: 26 gives X0001A. The
        // digit characters sort like their values, which keeps the entries ascending.
        for (std::uint32_t digit = 0, v = n; digit < 5; ++digit, v /= 16) {
            name[5 - digit] = u"0123456789ABCDEF"[v % 16];
        }
        const std::uint32_t languages = s.Table(0, 1);
        s.Entry(typeTable, n, s.Name(name), kFlag | languages);
        s.Entry(languages, 0, 0, data);
    }
    return s.Build();
}

Image WithManifest(const std::string& manifest) {
    Section s;
    const std::uint32_t root = s.Table(0, 1);
    const std::uint32_t names = s.Table(0, 1);
    const std::uint32_t languages = s.Table(0, 1);
    // 24 is the resource type of manifests, and 1 the name of a program's own manifest.
    s.Entry(root, 0, 24, kFlag | names);
    s.Entry(names, 0, 1, kFlag | languages);
    // The text goes in first, because the data entry needs its offset.
    const std::uint32_t text = s.Bytes(manifest);
    s.Entry(languages, 0, 0,
            s.Data(text, static_cast<std::uint32_t>(manifest.size()), ResourceSectionRva(0)));
    return s.Build();
}

Image SharedDataEntries(std::uint32_t names, std::uint32_t emptySections,
                        std::uint32_t languagesEach) {
    Section s;
    const std::uint32_t root = s.Table(0, 1);
    // Empty sections push the resource section to a higher RVA, so the same count has to be used
    // here and in Build.
    const std::uint32_t data = s.Data(0, 0, ResourceSectionRva(emptySections));
    const std::uint32_t nameTable = s.Table(0, names);
    s.Entry(root, 0, 10, kFlag | nameTable);
    for (std::uint32_t n = 0; n < names; ++n) {
        const std::uint32_t languages = s.Table(0, languagesEach);
        s.Entry(nameTable, n, n + 1, kFlag | languages);
        // A reader that handles each entry on its own meets the same data names * languagesEach
        // times.
        for (std::uint32_t language = 0; language < languagesEach; ++language) {
            s.Entry(languages, language, language, data);
        }
    }
    return s.Build(emptySections);
}

// pngBytes must be at least 45: 33 bytes for kStart and 12 for kEnd.
Image IconOfPngImages(std::uint32_t entries, std::uint32_t pngBytes, bool shared) {
    constexpr std::uint32_t kHeader = 6;
    constexpr std::uint32_t kIconEntry = 16;
    const std::uint32_t imagesAt = kHeader + entries * kIconEntry;
    // Shared entries need room for one image: 65535 entries and a PNG of 16389 bytes make about 1
    // MB, where separate copies would take about 1 GB.
    Image icon(imagesAt + (shared ? 1 : entries) * pngBytes);
    WriteLe16(icon, 2, 1);
    WriteLe16(icon, 4, static_cast<std::uint16_t>(entries));
    // A PNG signature and header for a 32x32 RGBA image, empty chunks, and an IEND chunk.
    const std::uint8_t kStart[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,  0, 0,
                                   13,   'I', 'H', 'D', 'R',  0,    0,    0,    32, 0, 0,
                                   0,    32,  8,   6,   0,    0,    0,    0,    0,  0, 0};
    const std::uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t at = kHeader + i * kIconEntry;
        const std::uint32_t image = imagesAt + (shared ? 0 : i * pngBytes);
        icon[at] = icon[at + 1] = 32;
        WriteLe16(icon, at + 4, 1);
        WriteLe16(icon, at + 6, 32);
        WriteLe32(icon, at + 8, pngBytes);
        WriteLe32(icon, at + 12, image);
        std::copy(std::begin(kStart), std::end(kStart), icon.begin() + image);
        // The zeros between the two parts read as 12-byte chunks of length 0. They lead exactly to
        // IEND if pngBytes - 45 is a multiple of 12, as in 16389 - 45 = 12 * 1362.
        std::copy(std::begin(kEnd), std::end(kEnd), icon.begin() + image + pngBytes - sizeof kEnd);
    }
    return icon;
}

namespace {

// Leaves its elements open. The functions below add the levels, then kLevelsEnd, which closes all
// but the assembly element.
constexpr std::string_view kLevelsStart =
    "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'>"
    "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v3'><security><requestedPrivileges>";
constexpr std::string_view kLevelsEnd = "</requestedPrivileges></security></trustInfo>";

} // namespace

std::string LargeManifest(std::size_t bytes, std::size_t levels) {
    std::string text(kLevelsStart);
    for (std::size_t i = 0; i < levels; ++i) {
        text += "<requestedExecutionLevel level='asInvoker'/>";
    }
    text += kLevelsEnd;
    // Each filler element has 4 bytes, so the text passes the wanted size by 3 bytes at most
    // before the last tag is added. A text that is already long enough gets none.
    while (text.size() < bytes) {
        text += "<a/>";
    }
    return text + "</assembly>";
}

std::string ManifestOfBareLevels(std::size_t bytes) {
    std::string text(kLevelsStart);
    // The end tags come after the size is reached, so the result is somewhat longer than bytes.
    // Unlike those in LargeManifest, these elements have no level attribute.
    while (text.size() < bytes) {
        text += "<requestedExecutionLevel/>";
    }
    return text + std::string(kLevelsEnd) + "</assembly>";
}

std::string ManifestOfAttributes(std::size_t attributes) {
    std::string text = "<assembly";
    for (std::size_t i = 0; i < attributes; ++i) {
        // The names are numbered because XML forbids the same attribute twice in one element.
        text += " a" + std::to_string(i) + "=''";
    }
    return text + "/>";
}

std::vector<HostileInput> HostileInputs() {
    constexpr std::size_t kMegabyte = 1024 * 1024;
    // ImageWithResourceSection adds a code and a resource section, which brings the total to
    // 65535, the most a 16-bit count can hold.
    constexpr std::uint32_t kSectionsBeyondTwo = kMostEntries - 2;
    // Each entry holds a function instead of the finished bytes, so listing the inputs builds none
    // of these large images.
    return {
        {"out_of_order.exe", [] { return OutOfOrderLanguages(2, kMostEntries); }},
        {"unreachable.exe", [] { return UnreachablePayloadNames(kMostEntries); }},
        {"large_manifest.exe", [] { return WithManifest(LargeManifest(5 * kMegabyte, 1)); }},
        {"attributes.exe", [] { return WithManifest(ManifestOfAttributes(100000)); }},
        {"shared_stub.exe", [] { return SharedDataEntries(20); }},
        {"many_sections.exe", [] { return SharedDataEntries(10, kSectionsBeyondTwo); }},
        {"shared.ico", [] { return IconOfPngImages(kMostEntries, 16 * 1024 + 5, true); }},
        {"levels_stub.exe", [] { return WithManifest(ManifestOfBareLevels(6 * kMegabyte)); }},
    };
}

} // namespace pe_test
