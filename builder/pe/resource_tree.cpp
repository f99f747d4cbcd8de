#include "builder/pe/resource_tree.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/bytes.h"
#include "builder/pe/directory_builder.h"
#include "builder/pe/format_error.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"

#include <algorithm>
#include <array>
#include <set>

namespace pe {

namespace detail {

namespace {

using namespace format;

// What each level's entries are, for messages.
constexpr std::array<const char*, kResourceLevels> kLevelEntries{"types", "names", "languages"};

} // namespace

// Walks the three levels of the directory once, depth first. A directory's entries are placed
// side by side before any of them is descended into, so that each directory's children are one
// run of the entry list. Offsets inside the directory are from its start, which the resource data
// directory gives as an RVA. A budget keeps hostile input linear in its size: the tables, entries
// and name strings read may not exceed the file's size, which no well-formed directory comes
// near since its parts do not overlap.
class TreeReader {
  public:
    TreeReader(std::span<const std::uint8_t> image, const Headers& headers, std::uint32_t rootRva,
               std::size_t section)
        : headers_(headers), rootRva_(rootRva), section_(section), structureBudget_(image.size()) {
        tree_.image_ = image;
        tree_.entries_.emplace_back();
    }

    ResourceTree Read() && {
        ReadDirectory(0, 0, 0);
        return std::move(tree_);
    }

    ResourceTree Empty() && { return std::move(tree_); }

  private:
    static constexpr const char* kStructureParts = "resource directories and names";

    // `what` names the part for the message, made only when there is one to give: a directory
    // has millions of parts at the most, and most are read without fault.
    template <typename What>
    std::span<const std::uint8_t> Map(std::uint64_t offset, std::uint64_t size, What what) const {
        const std::uint64_t rva = rootRva_ + offset;
        const SectionHeader& section = headers_.sections[section_];
        if (!SectionHolds(section, rva, size)) {
            MapInSection(headers_, tree_.image_, section_, rva, size, what());
        }
        return tree_.image_.subspan(section.pointerToRawData + (rva - section.virtualAddress),
                                    size);
    }

    void Spend(std::uint64_t amount) {
        if (amount > structureBudget_) {
            throw FormatError(std::string(kStructureParts) + " add up to more than the file holds");
        }
        structureBudget_ -= amount;
    }

    void ReadDirectory(std::size_t index, std::uint32_t offset, int level) {
        const std::string where = "resource directory at offset " + Hex(offset);
        if (!visited_.insert(offset).second) {
            throw FormatError(where + " is reached twice (a loop or a shared subdirectory)");
        }
        const auto table = Map(offset, kResourceTableSize, [&] { return where; });
        const std::uint32_t named = bytes::ReadLe16(table, kResourceTableNamedCount);
        const std::uint32_t count = named + bytes::ReadLe16(table, kResourceTableIdCount);
        const std::uint64_t entriesSize = std::uint64_t{count} * kResourceEntrySize;
        const auto entries = Map(std::uint64_t{offset} + kResourceTableSize, entriesSize, [&] {
            return "the " + std::to_string(count) + " entries of the " + where;
        });
        Spend(kResourceTableSize + entriesSize);
        const auto first = static_cast<std::uint32_t>(tree_.entries_.size());
        tree_.entries_[index].firstChild = first;
        tree_.entries_[index].namedCount = named;
        tree_.entries_[index].childCount = count;
        tree_.entries_.resize(first + count);
        for (std::uint32_t i = 0; i < count; ++i) {
            ReadKey(first + i,
                    bytes::ReadLe32(entries, i * kResourceEntrySize + kResourceEntryName),
                    i < named, where);
        }
        CheckOrder(tree_.entries_[index], level);
        for (std::uint32_t i = 0; i < count; ++i) {
            ReadTarget(first + i,
                       bytes::ReadLe32(entries, i * kResourceEntrySize + kResourceEntryTarget),
                       level, where);
        }
    }

    void ReadKey(std::size_t index, std::uint32_t field, bool named, const std::string& where) {
        const bool hasName = (field & kResourceEntryFlag) != 0;
        if (hasName != named) {
            throw FormatError(where + (named ? " has a named entry without a name string"
                                             : " has an id entry with a name string"));
        }
        ResourceTree::Entry& entry = tree_.entries_[index];
        entry.named = named;
        if (!named) {
            if (field > UINT16_MAX) {
                throw FormatError(where + " has an id " + Hex(field) + " above 0xFFFF");
            }
            entry.key = field;
            return;
        }
        entry.key = static_cast<std::uint32_t>(tree_.names_.size());
        tree_.names_.push_back(ReadName(field & ~kResourceEntryFlag));
    }

    std::u16string ReadName(std::uint32_t at) {
        const auto what = [at] { return "resource name string at offset " + Hex(at); };
        const std::uint16_t length = bytes::ReadLe16(Map(at, kResourceStringLengthSize, what), 0);
        if (length > kMaxNameLength) {
            throw FormatError(what() + " is " + std::to_string(length) +
                              " code units long, more than " + std::to_string(kMaxNameLength));
        }
        const auto units = Map(std::uint64_t{at} + kResourceStringLengthSize, 2 * length, what);
        Spend(kResourceStringLengthSize + units.size());
        std::u16string name(length, u'\0');
        for (std::uint16_t i = 0; i < length; ++i) {
            name[i] = static_cast<char16_t>(bytes::ReadLe16(units, 2 * i));
        }
        return name;
    }

    // The loader's search assumes ascending keys and stops at the first equal one, so any step
    // down or sideways hides entries from it. Entries are compared as stored: the loader compares
    // the name it looks for in upper case with the stored code units.
    void CheckOrder(const ResourceTree::Entry& directory, int level) {
        const auto children = tree_.Children(directory);
        for (std::size_t i = 1; i < children.size(); ++i) {
            if (children[i - 1].named != children[i].named) {
                continue;
            }
            const ResourceId before = tree_.Key(children[i - 1]);
            const ResourceId after = tree_.Key(children[i]);
            if (IdLess(before, after)) {
                continue;
            }
            if (tree_.orderFaults_.Full()) {
                tree_.orderFaults_.Count();
                return;
            }
            const std::string problem = IdLess(after, before)
                                            ? " is stored after " + DescribeId(before)
                                            : " is stored twice";
            tree_.orderFaults_.Add("the " + std::string(kLevelEntries[level]) + Context(level) +
                                   " are out of the order the loader's " +
                                   "search needs: " + DescribeId(after) + problem);
            return;
        }
    }

    // " of MYRES/INSTALL" for the languages of that name, and so on.
    std::string Context(int level) const {
        std::string context;
        for (int i = 0; i < level; ++i) {
            context += (i == 0 ? " of " : "/") + DescribeId(path_[i]);
        }
        return context;
    }

    void ReadTarget(std::size_t index, std::uint32_t field, int level, const std::string& where) {
        const bool isDirectory = (field & kResourceEntryFlag) != 0;
        const bool isLastLevel = level == kResourceLevels - 1;
        if (isDirectory == isLastLevel) {
            throw FormatError(where + (isLastLevel ? " nests deeper than type, name and language"
                                                   : " has data where a subdirectory belongs"));
        }
        path_[level] = tree_.Key(tree_.entries_[index]);
        if (isDirectory) {
            ReadDirectory(index, field & ~kResourceEntryFlag, level + 1);
        } else {
            ReadData(index, field);
        }
    }

    void ReadData(std::size_t index, std::uint32_t offset) {
        const auto entry = Map(offset, kResourceDataEntrySize,
                               [offset] { return "resource data entry at offset " + Hex(offset); });
        const std::uint32_t rva = bytes::ReadLe32(entry, kResourceDataRva);
        const std::uint32_t size = bytes::ReadLe32(entry, kResourceDataSize);
        const std::optional<std::size_t> section = SectionHolding(headers_, rva, size);
        if (!section) {
            MapRva(headers_, tree_.image_, rva, size,
                   "data of resource " + DescribeId(path_[0]) + "/" + DescribeId(path_[1]));
        }
        const SectionHeader& holder = headers_.sections[*section];
        ResourceTree::Entry& leaf = tree_.entries_[index];
        leaf.codePage = bytes::ReadLe32(entry, kResourceDataCodePage);
        leaf.dataOffset = holder.pointerToRawData + (rva - holder.virtualAddress);
        leaf.dataSize = size;
    }

    const Headers& headers_;
    std::uint32_t rootRva_;
    std::size_t section_;
    std::uint64_t structureBudget_;
    ResourceTree tree_;
    std::set<std::uint32_t> visited_;
    std::array<ResourceId, kResourceLevels> path_;
};

} // namespace detail

std::span<const ResourceTree::Entry> ResourceTree::Children(const Entry& directory) const {
    return std::span(entries_).subspan(directory.firstChild, directory.childCount);
}

ResourceId ResourceTree::Key(const Entry& entry) const {
    if (entry.named) {
        return names_[entry.key];
    }
    return static_cast<std::uint16_t>(entry.key);
}

std::span<const std::uint8_t> ResourceTree::Data(const Entry& entry) const {
    return image_.subspan(entry.dataOffset, entry.dataSize);
}

const ResourceTree::Entry* ResourceTree::Find(const Entry& directory, const ResourceId& key) const {
    const ResourceId wanted = LookupForm(key);
    const bool named = std::holds_alternative<std::u16string>(wanted);
    const auto all = Children(directory);
    const auto kind = named ? all.first(directory.namedCount) : all.subspan(directory.namedCount);
    // Inclusive bounds and a midpoint rounded down, as the loader has them: in a directory out of
    // order, which entries are found depends on exactly which ones the search visits.
    std::int64_t low = 0;
    std::int64_t high = static_cast<std::int64_t>(kind.size()) - 1;
    while (low <= high) {
        const std::int64_t middle = (low + high) / 2;
        const ResourceId stored = Key(kind[static_cast<std::size_t>(middle)]);
        if (detail::IdLess(wanted, stored)) {
            high = middle - 1;
        } else if (detail::IdLess(stored, wanted)) {
            low = middle + 1;
        } else {
            return &kind[static_cast<std::size_t>(middle)];
        }
    }
    return nullptr;
}

ResourceTree ReadResourceTree(std::span<const std::uint8_t> image) {
    const detail::Headers headers = detail::ParseHeaders(image);
    const detail::DataDirectory directory = detail::Directory(headers, format::kDirectoryResource);
    if (directory.address == 0) {
        return detail::TreeReader(image, headers, 0, 0).Empty();
    }
    const auto section =
        detail::SectionHolding(headers, directory.address, format::kResourceTableSize);
    if (!section) {
        throw FormatError("the resource directory at RVA " + detail::Hex(directory.address) +
                          " is not within the file data of any section");
    }
    return FieldsAsFormatErrors(
        [&] { return detail::TreeReader(image, headers, directory.address, *section).Read(); });
}

} // namespace pe
