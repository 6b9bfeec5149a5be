// Document: one stored record as a JSON value tree (nlohmann::json's kind of
// value, its maps kept sorted by key). Every number is a double; BSON kinds
// without a JSON form arrive as the small "$" maps of relaxed Extended JSON.
// The same type the renderers take, defined with them: only the type is
// shared, never BSON.
#pragma once

#include <vector>

#include "render/document.h"

namespace db {

using Document = render::Document;
using Documents = std::vector<Document>;

}  // namespace db
