/*
 * Tells whether a section is worth a heading: blank text or a lone subheading does not count.
 */
#include "cli/manual.h"

#include <algorithm>

#include "cli/text.h"

namespace cli {

bool HasContent(const Section& section) {
  return std::any_of(section.passages.begin(), section.passages.end(), [](const Passage& passage) {
    return !Trim(passage.text).empty() || !passage.definitions.empty();
  });
}

}  // namespace cli
