// Document: one stored record as a JSON value tree (nlohmann::json). Every
// number is a double; BSON kinds without a JSON form arrive as the small "$"
// maps of relaxed Extended JSON. The same type the renderers take.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

namespace db {

using Document = nlohmann::json;
using Documents = std::vector<Document>;

}  // namespace db
