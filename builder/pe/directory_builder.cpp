/*
 * Turns a flat list of resources into the bytes of a PE resource directory. NormalizeResources
 * must come first: the later steps form groups by comparing neighbours, so they need sorted input
 * without duplicates. The size query and the writer both go through MakePlan, which builds a tree,
 * lists its tables and assigns offsets before a byte is written, so size and contents agree when
 * both get the same list. Offsets in the tables count from the directory's start; the data entries
 * hold addresses based on sectionRva.
 */
#include "builder/pe/directory_builder.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/pe_format.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pe::detail {

namespace {

using namespace format;

// The offset at which a node's parts land is filled in by PlanLayout.
struct Node {
    ResourceId key;
    std::vector<Node> children;     // none for a language, which stands for one resource
    std::size_t resource = 0;       // index into the sorted resources, for a language
    std::uint64_t tableOffset = 0;  // of this node's own table, for the root, types and names
    std::uint64_t stringOffset = 0; // of its key, when the key is a name
};

const ResourceId& Key(const Resource& resource, int level) {
    return level == 0 ? resource.type : level == 1 ? resource.name : resource.language;
}

// The sorted resources as a tree of root, types, names and languages.
Node BuildTree(std::span<const Resource> sorted) {
    Node root;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        Node* parent = &root;
        for (int level = 0; level < kResourceLevels; ++level) {
            const ResourceId& key = Key(sorted[i], level);
            // Only the last sibling is compared, which is enough because sorted input keeps equal
            // keys together. After type 3, name 1, a resource of type 3, name 2 reuses the type
            // node and adds a name node under it. The language level adds a node even for an equal
            // key, so every resource gets its own leaf with its index i.
            if (parent->children.empty() || parent->children.back().key != key ||
                level == kResourceLevels - 1) {
                parent->children.push_back({key, {}, i, 0, 0});
            }
            parent = &parent->children.back();
        }
    }
    return root;
}

// The nodes that own a table, level by level: the root, the types, the names.
std::vector<Node*> TableNodes(Node& root) {
    std::vector<Node*> nodes{&root};
    // The list is its own queue and grows while it is walked; hence the index, which a
    // reallocation does not upset. Languages have no children and are left out, while the root is
    // in the list even without resources. The pointers lead into the tree, which must not move or
    // gain nodes afterwards.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (Node& child : nodes[i]->children) {
            if (!child.children.empty()) {
                nodes.push_back(&child);
            }
        }
    }
    return nodes;
}

struct Layout {
    std::vector<std::uint64_t> dataEntryAt; // per resource
    std::vector<std::uint64_t> dataAt;      // per resource
    std::uint64_t size = 0;
};

// Places the tables, then the data entries, then the name strings, then the data.
Layout PlanLayout(const std::vector<Node*>& tables, std::span<const Resource> sorted) {
    // One resource with three id keys takes three tables of 16 + 8 bytes, so its data entry lies
    // at 72 and, being 16 bytes long, puts the data at 88, already a multiple of 8.
    Layout layout;
    std::uint64_t at = 0;
    for (Node* table : tables) {
        table->tableOffset = at;
        at += kResourceTableSize + kResourceEntrySize * table->children.size();
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        layout.dataEntryAt.push_back(at);
        at += kResourceDataEntrySize;
    }
    for (Node* table : tables) {
        for (Node& child : table->children) {
            if (const auto* name = std::get_if<std::u16string>(&child.key)) {
                child.stringOffset = at;
                // A length and two bytes per code unit, with no terminator; equal names in
                // different tables are stored again.
                at += kResourceStringLengthSize + 2 * name->size();
            }
        }
    }
    for (const Resource& resource : sorted) {
        at = bytes::AlignUp(at, kResourceDataAlignment);
        layout.dataAt.push_back(at);
        at += resource.data.size();
    }
    layout.size = at;
    return layout;
}

void WriteString(std::span<std::uint8_t> out, std::uint64_t at, const std::u16string& name) {
    bytes::WriteLe16(out, at, static_cast<std::uint16_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
        bytes::WriteLe16(out, at + kResourceStringLengthSize + 2 * i, name[i]);
    }
}

std::size_t NamedCount(const Node& table) {
    return static_cast<std::size_t>(
        std::count_if(table.children.begin(), table.children.end(),
                      [](auto& c) { return std::holds_alternative<std::u16string>(c.key); }));
}

// The table's header and entries; the time stamp and version stay 0 for reproducible output.
void WriteTable(std::span<std::uint8_t> out, const Node& table, const Layout& layout) {
    const std::size_t named = NamedCount(table);
    bytes::WriteLe16(out, table.tableOffset + kResourceTableNamedCount,
                     static_cast<std::uint16_t>(named));
    bytes::WriteLe16(out, table.tableOffset + kResourceTableIdCount,
                     static_cast<std::uint16_t>(table.children.size() - named));
    std::uint64_t entry = table.tableOffset + kResourceTableSize;
    for (const Node& child : table.children) {
        if (const auto* name = std::get_if<std::u16string>(&child.key)) {
            // The flag marks the field as a string offset; an id is stored as itself.
            bytes::WriteLe32(out, entry + kResourceEntryName,
                             kResourceEntryFlag | static_cast<std::uint32_t>(child.stringOffset));
            WriteString(out, child.stringOffset, *name);
        } else {
            bytes::WriteLe32(out, entry + kResourceEntryName, std::get<std::uint16_t>(child.key));
        }
        // A language points to its data entry, any other child to its own table, and the flag
        // tells the two apart.
        const std::uint64_t target = child.children.empty()
                                         ? layout.dataEntryAt[child.resource]
                                         : kResourceEntryFlag | child.tableOffset;
        bytes::WriteLe32(out, entry + kResourceEntryTarget, static_cast<std::uint32_t>(target));
        entry += kResourceEntrySize;
    }
}

void WriteData(std::span<std::uint8_t> out, std::span<const Resource> sorted, const Layout& layout,
               std::uint32_t sectionRva) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::uint64_t entry = layout.dataEntryAt[i];
        // Unlike the offsets in the tables, this address counts from the image base, so the
        // section's own address is added.
        bytes::WriteLe32(out, entry + kResourceDataRva,
                         static_cast<std::uint32_t>(sectionRva + layout.dataAt[i]));
        bytes::WriteLe32(out, entry + kResourceDataSize,
                         static_cast<std::uint32_t>(sorted[i].data.size()));
        bytes::WriteLe32(out, entry + kResourceDataCodePage, sorted[i].codePage);
        sorted[i].data.WriteTo(out.subspan(layout.dataAt[i], sorted[i].data.size()));
    }
}

// A table counts its named and its id entries in 16 bits each.
void CheckEntryCounts(const std::vector<Node*>& tables) {
    for (const Node* table : tables) {
        const auto named = NamedCount(*table);
        const std::size_t ids = table->children.size() - named;
        if (named > kMaxDirectoryEntries || ids > kMaxDirectoryEntries) {
            const std::string what =
                table == tables.front() ? "the resource directory" : "a resource directory table";
            throw std::invalid_argument(what + " would hold " +
                                        std::to_string(std::max<std::size_t>(named, ids)) +
                                        (named > kMaxDirectoryEntries ? " named" : " id") +
                                        " entries; a table holds at most " +
                                        std::to_string(kMaxDirectoryEntries) + " of each kind");
        }
    }
}

// tables points into root, so a plan must stay where it was built; MakePlan therefore fills it on
// the heap and hands out the pointer.
struct Plan {
    Node root;
    std::vector<Node*> tables;
    Layout layout;
};

std::unique_ptr<Plan> MakePlan(std::span<const Resource> sorted) {
    auto plan = std::make_unique<Plan>();
    plan->root = BuildTree(sorted);
    plan->tables = TableNodes(plan->root);
    // Comes before any writing, as WriteTable narrows both counts to 16 bits.
    CheckEntryCounts(plan->tables);
    plan->layout = PlanLayout(plan->tables, sorted);
    return plan;
}

bool ResourceLess(const Resource& a, const Resource& b) {
    for (int level = 0; level < kResourceLevels; ++level) {
        // The first level where the keys differ decides; equal keys pass on to the next level.
        if (IdLess(Key(a, level), Key(b, level))) {
            return true;
        }
        if (IdLess(Key(b, level), Key(a, level))) {
            return false;
        }
    }
    return false;
}

bool SameKeys(const Resource& a, const Resource& b) {
    // Equal means that neither sorts first, so this cannot disagree with the order used for
    // sorting.
    return !ResourceLess(a, b) && !ResourceLess(b, a);
}

} // namespace

bool IdLess(const ResourceId& a, const ResourceId& b) {
    const auto* nameA = std::get_if<std::u16string>(&a);
    const auto* nameB = std::get_if<std::u16string>(&b);
    if ((nameA == nullptr) != (nameB == nullptr)) {
        return nameA != nullptr;
    }
    if (nameA != nullptr) {
        return *nameA < *nameB;
    }
    return std::get<std::uint16_t>(a) < std::get<std::uint16_t>(b);
}

std::vector<Resource> NormalizeResources(std::span<const Resource> resources) {
    std::vector<Resource> sorted;
    for (const Resource& resource : resources) {
        for (const ResourceId* id : {&resource.type, &resource.name, &resource.language}) {
            const auto* name = std::get_if<std::u16string>(id);
            if (name != nullptr && name->size() > kMaxNameLength) {
                throw std::invalid_argument("resource name longer than " +
                                            std::to_string(kMaxNameLength) + " code units");
            }
        }
        sorted.push_back({LookupForm(resource.type), LookupForm(resource.name),
                          LookupForm(resource.language), resource.codePage, resource.data});
    }
    std::stable_sort(sorted.begin(), sorted.end(), ResourceLess);
    // Sorting has put equal keys side by side, so comparing neighbours finds every duplicate.
    const auto duplicate = std::adjacent_find(sorted.begin(), sorted.end(), SameKeys);
    if (duplicate != sorted.end()) {
        throw std::invalid_argument("more than one resource " + DescribeId(duplicate->type) + "/" +
                                    DescribeId(duplicate->name) + "/" +
                                    DescribeId(duplicate->language) +
                                    " (names compared in upper case)");
    }
    return sorted;
}

std::uint64_t ResourceDirectorySize(std::span<const Resource> sorted) {
    // Plans the whole directory just for its size, so the error for too many entries can already
    // appear here.
    return MakePlan(sorted)->layout.size;
}

void WriteResourceDirectory(std::span<const Resource> sorted, std::uint32_t sectionRva,
                            std::span<std::uint8_t> out) {
    const std::unique_ptr<Plan> plan = MakePlan(sorted);
    // The sum is 64-bit, so it can pass UINT32_MAX instead of wrapping; below that limit the
    // 32-bit casts in the writers lose nothing.
    if (sectionRva + plan->layout.size > UINT32_MAX) {
        throw std::invalid_argument("the resources do not fit the 4 GB address space of an image");
    }
    // A wrong size is a mistake in the calling code rather than in the resources, hence another
    // exception type.
    if (out.size() != plan->layout.size) {
        throw std::logic_error("resource directory written to a place of another size");
    }
    // Bytes that no writer touches, such as alignment gaps and the time stamps, keep what out
    // already holds, so it has to arrive zeroed for reproducible output.
    for (const Node* table : plan->tables) {
        WriteTable(out, *table, plan->layout);
    }
    WriteData(out, sorted, plan->layout, sectionRva);
}

} // namespace pe::detail
