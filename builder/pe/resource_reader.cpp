#include "builder/pe/resource_reader.h"

#include "builder/pe/format_error.h"
#include "builder/pe/pe_format.h"
#include "builder/pe/resource_tree.h"

namespace pe {

namespace {

// What each resource costs at the least in a directory whose parts are not shared: its language
// entry and its data entry. Charged per record, it keeps a directory whose entries share one data
// entry from making a record per 8 bytes of file.
constexpr std::uint64_t kRecordCost = format::kResourceEntrySize + format::kResourceDataEntrySize;

std::uint64_t NameBytes(const ResourceId& id) {
    const auto* name = std::get_if<std::u16string>(&id);
    return name == nullptr ? 0 : 2 * name->size();
}

// The records, strings and data that copying every resource takes, and how many resources
// there are, counted before anything is copied.
struct CopyCost {
    std::uint64_t bytes = 0;
    std::size_t resources = 0;
};

CopyCost CostOfCopies(const ResourceTree& tree) {
    CopyCost cost;
    for (const auto& type : tree.Children(tree.Root())) {
        const std::uint64_t typeBytes = NameBytes(tree.Key(type));
        for (const auto& name : tree.Children(type)) {
            const std::uint64_t perResource = kRecordCost + typeBytes + NameBytes(tree.Key(name));
            for (const auto& language : tree.Children(name)) {
                cost.bytes += perResource + language.dataSize;
                ++cost.resources;
            }
        }
    }
    return cost;
}

} // namespace

// Entries sharing strings or data could make the copies grow far beyond the image, so their cost
// is held to its size before the first is made.
std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const ResourceTree tree = ReadResourceTree(image);
    const CopyCost cost = CostOfCopies(tree);
    if (cost.bytes > image.size()) {
        throw FormatError("resource records, data and names copied per resource add up to more "
                          "than the file holds");
    }
    std::vector<Resource> resources;
    resources.reserve(cost.resources);
    for (const auto& type : tree.Children(tree.Root())) {
        const ResourceId typeId = tree.Key(type);
        for (const auto& name : tree.Children(type)) {
            const ResourceId nameId = tree.Key(name);
            for (const auto& language : tree.Children(name)) {
                const auto bytes = tree.Data(language);
                resources.push_back({typeId, nameId, tree.Key(language), language.codePage,
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
            }
        }
    }
    return resources;
}

std::vector<Resource> FirstOfEachType(const ResourceTree& tree,
                                      const std::function<bool(const ResourceId& type)>& keep) {
    std::vector<Resource> resources;
    for (const auto& type : tree.Children(tree.Root())) {
        const ResourceId typeId = tree.Key(type);
        const auto names = tree.Children(type);
        if (!keep(typeId) || names.empty()) {
            continue;
        }
        const auto languages = tree.Children(names.front());
        if (languages.empty()) {
            continue;
        }
        const auto& language = languages.front();
        resources.push_back({typeId, tree.Key(names.front()), tree.Key(language), language.codePage,
                             ResourceData::View(tree.Data(language))});
    }
    return resources;
}

} // namespace pe
