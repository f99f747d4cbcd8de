#pragma once
// The resource model shared by the reader and the writer: a flat list of resources, each addressed
// by type, name and language as the three levels of a PE resource directory are.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pe {

// One level's key: a numeric id or a name string (UTF-16 code units, as the image stores it).
using ResourceId = std::variant<std::uint16_t, std::u16string>;

// The longest name, in code units, that the writer accepts and the reader takes. A type's name is
// copied into each of its resources; the limit keeps that copying linear in the size of the file.
inline constexpr std::size_t kMaxNameLength = 256;

// A directory table counts its named and its id entries in 16 bits each.
inline constexpr std::size_t kMaxDirectoryEntries = 0xFFFF;

// Predefined numeric resource types that the launcher's own resources use.
inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeGroupIcon = 14;
inline constexpr std::uint16_t kTypeVersion = 16;
inline constexpr std::uint16_t kTypeManifest = 24;

// The language of an entry that is meant for every language.
inline constexpr std::uint16_t kLanguageNeutral = 0;

// The bytes of a resource: held in memory and shared between copies, a view of bytes that someone
// else keeps (an image being read), or read straight into the written image by a callback, so that
// a large input never needs a copy of its own in memory.
class ResourceData {
  public:
    // Fills the destination, which has exactly the size given to Deferred, or throws.
    using Fill = std::function<void(std::span<std::uint8_t> destination)>;

    ResourceData() = default;
    ResourceData(std::vector<std::uint8_t> bytes); // held bytes, converted implicitly
    ResourceData(std::initializer_list<std::uint8_t> bytes)
        : ResourceData(std::vector<std::uint8_t>(bytes)) {}
    static ResourceData Deferred(std::uint32_t size, Fill fill);
    // The bytes must outlive every copy of the result.
    static ResourceData View(std::span<const std::uint8_t> bytes);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool deferred() const { return fill_ != nullptr; }
    // The held bytes; throws std::logic_error for deferred data, which has none before it is
    // written.
    std::span<const std::uint8_t> bytes() const;
    const std::uint8_t* begin() const { return bytes().data(); }
    const std::uint8_t* end() const { return begin() + size_; }
    void WriteTo(std::span<std::uint8_t> destination) const;

    // Held data compares by content; deferred data equals only a copy of itself.
    friend bool operator==(const ResourceData& a, const ResourceData& b);

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> held_;
    std::shared_ptr<const Fill> fill_;
    std::span<const std::uint8_t> view_;
    std::size_t size_ = 0;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    ResourceId language = kLanguageNeutral;
    std::uint32_t codePage = 0;
    ResourceData data;

    friend bool operator==(const Resource&, const Resource&) = default;
};

// A name id from 8-bit text, one code unit per byte. Throws std::invalid_argument for text that
// is empty, longer than kMaxNameLength or holds a byte above 0x7F, so that no name depends on a
// code page.
ResourceId NamedId(std::string_view ascii);

// The id as Windows looks it up: ASCII letters of a name in upper case, ids unchanged. The
// loader upper-cases the name it is asked for, so only upper-case names can be found.
ResourceId LookupForm(const ResourceId& id);

// Printable form for listings and messages: "#14" for an id, the name itself for a string, with
// '?' for each code unit outside printable ASCII.
std::string DescribeId(const ResourceId& id);

} // namespace pe
