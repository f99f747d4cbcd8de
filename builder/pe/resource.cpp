/*
 * Implements the values a resource is made of: its bytes, which come from one of three sources,
 * and its ids, which are checked, upper-cased and printed here. Whether fill_ or held_ is set
 * tells which source is in use, and size_ holds the length for all three.
 */
#include "builder/pe/resource.h"

#include <algorithm>
#include <stdexcept>

namespace pe {

namespace {

constexpr char16_t kHighestAscii = 0x7F;
constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;

char16_t UpperAscii(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

} // namespace

// size_ is read from held_, so held_ must stay declared before it in the class.
ResourceData::ResourceData(std::vector<std::uint8_t> bytes)
    : held_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
      size_(held_->size()) {}

// The size is fixed before the bytes exist. Copies share the one callback, which is what makes
// them compare equal.
ResourceData ResourceData::Deferred(std::uint32_t size, Fill fill) {
    ResourceData data;
    data.fill_ = std::make_shared<const Fill>(std::move(fill));
    data.size_ = size;
    return data;
}

ResourceData ResourceData::View(std::span<const std::uint8_t> bytes) {
    ResourceData data;
    data.view_ = bytes;
    data.size_ = bytes.size();
    return data;
}

std::span<const std::uint8_t> ResourceData::bytes() const {
    if (fill_ != nullptr) {
        throw std::logic_error("deferred resource data has no bytes before it is written");
    }
    // Default-constructed data also ends here, with an empty view.
    return held_ == nullptr ? view_ : std::span(*held_);
}

void ResourceData::WriteTo(std::span<std::uint8_t> destination) const {
    if (destination.size() != size_) {
        throw std::logic_error("resource data written to a place of another size");
    }
    // Deferred data must take this branch, because begin() throws for it.
    if (fill_ != nullptr) {
        (*fill_)(destination);
    } else {
        std::copy(begin(), end(), destination.begin());
    }
}

bool operator==(const ResourceData& a, const ResourceData& b) {
    if (a.deferred() || b.deferred()) {
        // Compares the callback pointers, so deferred data never equals held data, whose pointer
        // is null.
        return a.fill_ == b.fill_;
    }
    return std::ranges::equal(a.bytes(), b.bytes());
}

ResourceId NamedId(std::string_view ascii) {
    if (ascii.empty() || ascii.size() > kMaxNameLength) {
        throw std::invalid_argument("a resource name needs 1 to " + std::to_string(kMaxNameLength) +
                                    " characters");
    }
    std::u16string name;
    for (const char c : ascii) {
        // Made unsigned first: where char is signed, a byte above 0x7F would be negative and pass
        // the check below.
        const auto unit = static_cast<unsigned char>(c);
        if (unit > kHighestAscii) {
            throw std::invalid_argument("resource name \"" + std::string(ascii) +
                                        "\" is not plain ASCII");
        }
        name.push_back(unit);
    }
    return name;
}

// Works on a copy: "icon1" gives u"ICON1", while letters outside ASCII stay as they are.
ResourceId LookupForm(const ResourceId& id) {
    const auto* name = std::get_if<std::u16string>(&id);
    if (name == nullptr) {
        return id;
    }
    std::u16string upper(*name);
    for (char16_t& unit : upper) {
        unit = UpperAscii(unit);
    }
    return upper;
}

std::string DescribeId(const ResourceId& id) {
    if (const auto* number = std::get_if<std::uint16_t>(&id)) {
        return "#" + std::to_string(*number);
    }
    std::string text;
    for (const char16_t unit : std::get<std::u16string>(id)) {
        const bool printable = unit >= kFirstPrintable && unit <= kLastPrintable;
        text.push_back(printable ? static_cast<char>(unit) : '?');
    }
    return text;
}

} // namespace pe
