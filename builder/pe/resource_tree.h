#pragma once
// The resource directory of an untrusted PE32 image as the loader reads it: every entry where the
// image stores it, with the loader's own search over the entries.
#include "builder/pe/fault_log.h"
#include "builder/pe/resource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pe {

namespace detail {
class TreeReader;
}

class ResourceTree {
  public:
    // A directory (root, type or name level) or, below a name, a language's data entry.
    struct Entry {
        std::uint32_t key = 0; // the id, or for a named entry the index of its name
        bool named = false;
        std::uint32_t firstChild = 0; // a directory's entries, named ones first, as stored
        std::uint32_t namedCount = 0;
        std::uint32_t childCount = 0;
        std::uint32_t codePage = 0;   // of a data entry
        std::uint32_t dataOffset = 0; // file offset of a data entry's bytes
        std::uint32_t dataSize = 0;
    };

    const Entry& Root() const { return entries_.front(); }
    std::span<const Entry> Children(const Entry& directory) const;
    ResourceId Key(const Entry& entry) const;
    // A data entry's bytes: a view into the image, valid as long as the image is.
    std::span<const std::uint8_t> Data(const Entry& entry) const;
    std::size_t ImageSize() const { return image_.size(); }

    // What the loader's binary search finds for key (in its lookup form) among the directory's
    // entries as they are stored: in a directory out of order it can miss an entry that is there,
    // or find another than the first of two equal ones.
    const Entry* Find(const Entry& directory, const ResourceId& key) const;

    // One sentence for each directory whose entries break the order that search needs (names by
    // code unit, shorter first; ids ascending) or repeat a key, naming the directory; the first
    // FaultLog::kKept of them are kept, the rest counted.
    const FaultLog& OrderFaults() const { return orderFaults_; }

  private:
    friend class detail::TreeReader;

    std::span<const std::uint8_t> image_;
    std::vector<Entry> entries_; // the root first
    std::vector<std::u16string> names_;
    FaultLog orderFaults_;
};

// The resource directory of `image`; an image without one gives a tree with an empty root.
//
// The image is untrusted: every header field, section, directory and entry is checked against the
// bytes given before it is read. Section raw data is found where the loader finds it (the raw
// pointer rounded down to 512 bytes). The directory's tables, entries and name strings must lie
// in the section that holds its start; no directory may be reached twice or nest deeper than type,
// name and language. What is read stays linear in the size of the file: tables, entries and names
// may not add up to more than the file holds, each entry costs a fixed few dozen bytes, and no
// data is copied. Sections are found by binary search, so a parse takes time in step with the
// file. Throws
// FormatError naming the first problem found; entries out of order are no error but OrderFaults.
ResourceTree ReadResourceTree(std::span<const std::uint8_t> image);

} // namespace pe
