// List styles: the bullets, connector lines, line-feed replacement and line
// prefix of the eleven looks of a tree list.
#pragma once

#include <string>

#include "render/selectors.h"

namespace render {

struct ListStyleSpec {
  std::string single;      // the only item of a one-item list
  std::string top;         // the very first item
  std::string first;       // the first item of a deeper level
  std::string middle;      // items between first and last of a level
  std::string connector;   // in place of a level that continues further down
  std::string bottom;      // the last item of a level, or of the list
  std::string newline;     // what a line feed inside an item becomes
  std::string linePrefix;  // written at the start of every line
};

// The record of a style; a value outside the enumeration gives the default one.
const ListStyleSpec& ListStyleSpecFor(ListStyle style);

}  // namespace render
