#pragma once
// The branding part of a listing: the icon sizes, the version block and the execution level.
#include "builder/brand/branding.h"

#include <nlohmann/json.hpp>

namespace setup_pack {

// Lines after the payload table: ICON, VERSION with one line per string, EXECUTION.
void PrintBrandingTable(const brand::Branding& branding);

// {"icons": [{"width", "height", "bit_count", "bytes"}...], "file_version", "product_version",
//  "version_strings": {key: value...}, "execution_level", "problems": [...]}; null for a part the
// image lacks, an empty execution level for a manifest that asks for none.
nlohmann::ordered_json BrandingJson(const brand::Branding& branding);

} // namespace setup_pack
