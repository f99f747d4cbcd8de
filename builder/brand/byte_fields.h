#pragma once
// The icon, group-icon and version structures are byte vectors; their fields are read and written
// with the builder's shared helpers, whose range errors stand for a wrong constant here.
#include "builder/bytes/byte_fields.h"

#include <cstdint>
#include <vector>

namespace brand {

using Bytes = std::vector<std::uint8_t>;

} // namespace brand
