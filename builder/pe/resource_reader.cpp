#include "builder/pe/resource_reader.h"

#include "builder/pe/bytes.h"
#include "builder/pe/format_error.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"

#include <array>
#include <set>

namespace pe {

namespace {

using namespace format;
using detail::Hex;
using detail::Read16;
using detail::Read32;

// Walks the three levels of the directory once. Offsets inside it are from its start, which the
// resource data directory gives as an RVA. Budgets keep hostile input linear in its size: the
// directory tables, entries and name strings read, and the data copied, each may not exceed the
// file's size, which no well-formed directory comes near since its parts do not overlap.
class TreeReader {
  public:
    TreeReader(std::span<const std::uint8_t> image, const detail::Headers& headers,
               std::uint32_t rootRva)
        : image_(image), headers_(headers), rootRva_(rootRva) {}

    std::vector<Resource> Read() {
        ReadDirectory(0, 0);
        return std::move(resources_);
    }

  private:
    static constexpr const char* kStructureParts = "resource directories and names";

    std::span<const std::uint8_t> Map(std::uint64_t offset, std::uint64_t size,
                                      const std::string& what) const {
        return detail::MapRva(headers_, image_, rootRva_ + offset, size, what);
    }

    static void Spend(std::uint64_t& budget, std::uint64_t amount, const char* what) {
        if (amount > budget) {
            throw FormatError(std::string(what) + " add up to more than the file holds");
        }
        budget -= amount;
    }

    void ReadDirectory(std::uint32_t offset, int level) {
        const std::string where = "resource directory at offset " + Hex(offset);
        if (!visited_.insert(offset).second) {
            throw FormatError(where + " is reached twice (a loop or a shared subdirectory)");
        }
        const auto table = Map(offset, kResourceTableSize, where);
        const std::uint32_t named = Read16(table, kResourceTableNamedCount);
        const std::uint32_t count = named + Read16(table, kResourceTableIdCount);
        const std::uint64_t entriesSize = std::uint64_t{count} * kResourceEntrySize;
        const auto entries = Map(std::uint64_t{offset} + kResourceTableSize, entriesSize,
                                 "the " + std::to_string(count) + " entries of the " + where);
        Spend(structureBudget_, kResourceTableSize + entriesSize, kStructureParts);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto entry = entries.subspan(i * kResourceEntrySize, kResourceEntrySize);
            path_[level] = ReadKey(Read32(entry, kResourceEntryName), i < named, where);
            ReadTarget(Read32(entry, kResourceEntryTarget), level, where);
        }
    }

    ResourceId ReadKey(std::uint32_t field, bool named, const std::string& where) {
        const bool hasName = (field & kResourceEntryFlag) != 0;
        if (hasName != named) {
            throw FormatError(where + (named ? " has a named entry without a name string"
                                             : " has an id entry with a name string"));
        }
        if (!named) {
            if (field > UINT16_MAX) {
                throw FormatError(where + " has an id " + Hex(field) + " above 0xFFFF");
            }
            return static_cast<std::uint16_t>(field);
        }
        const std::uint32_t at = field & ~kResourceEntryFlag;
        const std::string what = "resource name string at offset " + Hex(at);
        const std::uint16_t length = Read16(Map(at, kResourceStringLengthSize, what), 0);
        if (length > kMaxNameLength) {
            throw FormatError(what + " is " + std::to_string(length) +
                              " code units long, more than " + std::to_string(kMaxNameLength));
        }
        const auto units = Map(std::uint64_t{at} + kResourceStringLengthSize, 2 * length, what);
        Spend(structureBudget_, kResourceStringLengthSize + units.size(), kStructureParts);
        std::u16string name(length, u'\0');
        for (std::uint16_t i = 0; i < length; ++i) {
            name[i] = static_cast<char16_t>(Read16(units, 2 * i));
        }
        return name;
    }

    void ReadTarget(std::uint32_t field, int level, const std::string& where) {
        const bool isDirectory = (field & kResourceEntryFlag) != 0;
        const bool isLastLevel = level == kResourceLevels - 1;
        if (isDirectory == isLastLevel) {
            throw FormatError(where + (isLastLevel ? " nests deeper than type, name and language"
                                                   : " has data where a subdirectory belongs"));
        }
        if (isDirectory) {
            ReadDirectory(field & ~kResourceEntryFlag, level + 1);
        } else {
            ReadData(field);
        }
    }

    void ReadData(std::uint32_t offset) {
        const auto entry =
            Map(offset, kResourceDataEntrySize, "resource data entry at offset " + Hex(offset));
        const std::uint32_t rva = Read32(entry, kResourceDataRva);
        const std::uint32_t size = Read32(entry, kResourceDataSize);
        Spend(dataBudget_, size, "resource data");
        const auto data =
            detail::MapRva(headers_, image_, rva, size,
                           "data of resource " + DescribeId(path_[0]) + "/" + DescribeId(path_[1]));
        resources_.push_back({path_[0], path_[1], path_[2], Read32(entry, kResourceDataCodePage),
                              std::vector<std::uint8_t>(data.begin(), data.end())});
    }

    std::span<const std::uint8_t> image_;
    const detail::Headers& headers_;
    std::uint32_t rootRva_;
    std::set<std::uint32_t> visited_;
    std::uint64_t structureBudget_ = image_.size();
    std::uint64_t dataBudget_ = image_.size();
    std::array<ResourceId, kResourceLevels> path_;
    std::vector<Resource> resources_;
};

} // namespace

std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const detail::Headers headers = detail::ParseHeaders(image);
    const detail::DataDirectory directory = detail::Directory(headers, kDirectoryResource);
    if (directory.address == 0) {
        return {};
    }
    return TreeReader(image, headers, directory.address).Read();
}

} // namespace pe
