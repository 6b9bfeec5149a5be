// Document: one stored record as a JSON value tree. Every number is held as
// a double; kinds without a JSON form arrive as maps with "$" keys.
#pragma once

#include <nlohmann/json.hpp>

namespace render {

using Document = nlohmann::json;

}  // namespace render
