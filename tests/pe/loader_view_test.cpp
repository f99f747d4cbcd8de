// The reader sees an image as the loader maps it, and the writer never makes an image that the
// loader or the toolchain's tools would read otherwise than it meant: hand-made images whose
// layout the writer did not choose.
#include "builder/pe/headers.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_tree.h"
#include "builder/pe/resource_writer.h"
#include "crafted_image.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace pe_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kResourceSectionHeader = kSectionTableAt + kSectionHeaderSize;
constexpr std::uint32_t kRawPointerAt = kResourceSectionHeader + 20;

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The loader reads a section from its raw pointer rounded down to 512 bytes: a second tree at the
// stored, unrounded pointer is what the loader never sees.
TEST(LoaderView, ReadsSectionDataFromTheRawPointerRoundedDownTo512) {
    Bytes image = ImageWithCraftedResources();
    constexpr std::uint32_t kShift = 0x100;
    image.resize(image.size() + kShift);
    std::copy_n(image.begin() + kResourceSectionFile, kContentSize,
                image.begin() + kResourceSectionFile + kShift);
    std::copy_n("wxyz", 4, image.begin() + kDataAt + kShift);
    WriteLe32(image, kRawPointerAt, kResourceSectionFile + kShift);

    const std::vector<pe::Resource> resources = pe::ReadResources(image);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(Text(resources[0].data.bytes()), "abcd");
}

// An image with the names of one type stored in the given order.
Bytes ImageWithNames(const std::vector<std::string>& names) {
    std::vector<pe::Resource> resources;
    for (const std::string& name : names) {
        resources.push_back({pe::NamedId("MYRES"), pe::NamedId(name), pe::kLanguageNeutral, 0,
                             Bytes(name.begin(), name.end())});
    }
    Bytes image = pe::WriteResources(ImageWithoutResources(), resources);
    return image;
}

// The names that the loader's search finds, asked in mixed case as the launcher asks.
std::vector<std::string> Found(const pe::ResourceTree& tree,
                               const std::vector<std::string>& asked) {
    std::vector<std::string> found;
    const auto* type = tree.Find(tree.Root(), pe::NamedId("MyRes"));
    for (const std::string& name : asked) {
        if (type != nullptr && tree.Find(*type, pe::NamedId(name)) != nullptr) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(LoaderView, NamesOutOfOrderAreReportedAndHideEntriesFromTheSearch) {
    const std::vector<std::string> names{"Pack1", "Pack2", "Pack3", "Pack4", "Pack5"};
    Bytes image = ImageWithNames(names);
    const pe::ResourceTree sorted = pe::ReadResourceTree(image);
    EXPECT_EQ(sorted.OrderFaults().Total(), 0u);
    EXPECT_EQ(Found(sorted, names), names);

    // The type's name table: reverse its five named entries in place.
    const auto* type = sorted.Find(sorted.Root(), pe::NamedId("MYRES"));
    ASSERT_NE(type, nullptr);
    const auto headers = pe::detail::ParseHeaders(image);
    const std::uint32_t rootRva = pe::detail::Directory(headers, 2).address;
    const auto root = pe::detail::MapRva(headers, image, rootRva, 16, "root");
    const std::uint32_t typeTable =
        std::uint32_t(root.data() - image.data()) +
        ((root[16 + 4] | root[16 + 5] << 8 | root[16 + 6] << 16) & 0x7FFFFFFF);
    Bytes entries(image.begin() + typeTable + 16, image.begin() + typeTable + 16 + 5 * 8);
    for (int i = 0; i < 5; ++i) {
        std::copy_n(entries.begin() + (4 - i) * 8, 8, image.begin() + typeTable + 16 + i * 8);
    }

    const pe::ResourceTree reversed = pe::ReadResourceTree(image);
    const std::vector<std::string> faults = reversed.OrderFaults().Lines();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("names of MYRES"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("PACK4 is stored after PACK5"), std::string::npos) << faults[0];
    EXPECT_EQ(Found(reversed, names), (std::vector<std::string>{"Pack3"}));
}

TEST(LoaderView, ATwiceStoredNameIsReported) {
    Bytes image = ImageWithNames({"Pack1", "Pack2"});
    const pe::ResourceTree tree = pe::ReadResourceTree(image);
    // Make the second name string say what the first says.
    const auto* type = tree.Find(tree.Root(), pe::NamedId("MYRES"));
    ASSERT_NE(type, nullptr);
    const std::string text(image.begin(), image.end());
    const std::u16string second = u"PACK2";
    const std::string secondBytes(reinterpret_cast<const char*>(second.data()), 2 * second.size());
    const std::size_t at = text.find(secondBytes);
    ASSERT_NE(at, std::string::npos);
    image[at + 8] = '1';

    const pe::ResourceTree twice = pe::ReadResourceTree(image);
    const std::vector<std::string> faults = twice.OrderFaults().Lines();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("PACK1 is stored twice"), std::string::npos) << faults[0];
}

TEST(LoaderView, TheWriterRefusesMoreEntriesThanATableCounts) {
    for (const std::size_t count : {std::size_t{0xFFFF}, std::size_t{0x10000}}) {
        std::vector<pe::Resource> packs;
        for (std::size_t i = 1; i <= count; ++i) {
            packs.push_back({pe::NamedId("MYRES"), pe::NamedId("P" + std::to_string(i)),
                             pe::kLanguageNeutral, 0, Bytes{}});
        }
        if (count <= pe::kMaxDirectoryEntries) {
            const Bytes written = pe::WriteResources(ImageWithoutResources(), packs);
            const pe::ResourceTree tree = pe::ReadResourceTree(written);
            EXPECT_EQ(tree.Children(tree.Children(tree.Root())[0]).size(), count);
            continue;
        }
        try {
            pe::WriteResources(ImageWithoutResources(), packs);
            FAIL() << count << " entries accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("at most 65535"), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
} // namespace pe_test
