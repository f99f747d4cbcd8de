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

// Every kept resource with its data as `data` makes it; the records, strings and whatever `data`
// copies may not add up to more than the image holds, so that entries sharing strings or data
// cannot make the copies grow beyond it.
template <typename MakeData>
std::vector<Resource> Flatten(const ResourceTree& tree,
                              const std::function<bool(const ResourceId&)>& keep,
                              std::uint64_t budget, MakeData data) {
    const auto spend = [&budget](std::uint64_t amount) {
        if (amount > budget) {
            throw FormatError("resource records, data and names copied per resource add up to "
                              "more than the file holds");
        }
        budget -= amount;
    };
    std::vector<Resource> resources;
    for (const auto& type : tree.Children(tree.Root())) {
        const ResourceId typeId = tree.Key(type);
        if (!keep(typeId)) {
            continue;
        }
        for (const auto& name : tree.Children(type)) {
            const ResourceId nameId = tree.Key(name);
            for (const auto& language : tree.Children(name)) {
                const auto bytes = tree.Data(language);
                spend(kRecordCost + NameBytes(typeId) + NameBytes(nameId));
                resources.push_back(
                    {typeId, nameId, tree.Key(language), language.codePage, data(bytes, spend)});
            }
        }
    }
    return resources;
}

} // namespace

std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const ResourceTree tree = ReadResourceTree(image);
    return Flatten(
        tree, [](const ResourceId&) { return true; }, image.size(),
        [](std::span<const std::uint8_t> bytes, const auto& spend) {
            spend(bytes.size());
            return ResourceData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        });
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
