/*
 * Collects texts as items with a level and draws them as a tree. Append cleans a text and stores
 * it at the current level, which Indent and UnIndent move for the items that follow. Render first
 * finds, in one backward pass, which levels go on below each item, then draws the items forwards
 * with the style set at that moment, so the style may change between renderings.
 */
#include "render/tree_list.h"

#include <algorithm>

#include "base/write.h"
#include "render/document_table.h"
#include "render/inert_text.h"

namespace render {
namespace {

std::string Cleaned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\t') {
      out.append("    ");
    } else if (c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a three-byte line
// character counts one.
std::size_t CodePointCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// For each item, whether each level above its own continues below it, and
// whether its own level does (else the item is the last of its level).
struct Continuation {
  std::vector<std::size_t> start;  // index into flags of item k's levels 0..L(k)-1
  std::vector<char> flags;
  std::vector<char> last;
};

// Walks the items backwards: once item k is seen, the first item at or
// above level d from k on is k itself for every d >= L(k).
Continuation Continuations(const std::vector<TreeItem>& items) {
  Continuation result;
  result.start.resize(items.size());
  result.last.resize(items.size());
  std::size_t maxLevel = 0;
  std::size_t total = 0;
  for (const auto& item : items) {
    maxLevel = std::max(maxLevel, item.level);
    total += item.level;
  }
  result.flags.resize(total);
  // Entry d tells whether a later item continues level d of the branch being walked. Item levels
  // 0, 1, 1, 0 give flags 1, 1 and last 0, 0, 1, 1.
  std::vector<char> continues(maxLevel + 1, 0);
  std::size_t offset = total;
  for (std::size_t k = items.size(); k-- > 0;) {
    const std::size_t level = items[k].level;
    offset -= level;
    result.start[k] = offset;
    std::copy_n(continues.begin(), level,
                result.flags.begin() + static_cast<std::ptrdiff_t>(offset));
    result.last[k] = continues[level] == 0;
    continues[level] = 1;
    // An item closes all deeper levels: deeper items below it hang from it, not from the items
    // above.
    std::fill(continues.begin() + static_cast<std::ptrdiff_t>(level) + 1, continues.end(), 0);
  }
  return result;
}

}  // namespace

TreeList::TreeList() : style_(ListStyleSpecFor(ListStyle::Default)) {}

void TreeList::Append(std::string_view text) {
  std::string cleaned = Cleaned(text);
  items_.push_back({level_, inert_ ? MakeInert(cleaned) : std::move(cleaned)});
}

void TreeList::AppendValue(const Document& value) {
  if (value.is_string()) {
    Append(std::string_view(value.get_ref<const std::string&>()));
    return;
  }
  std::string text;
  AppendCellText(text, value);
  Append(std::string_view(text));
}

void TreeList::Indent() {
  // After an UnIndent the last item is deeper than the current level, which also allows the step.
  // An item is thus at most one level deeper than the one before it, and the first is at level 0.
  if (!items_.empty() && items_.back().level >= level_) ++level_;
}

void TreeList::UnIndent() {
  if (level_ > 0) --level_;
}

void TreeList::SetOutput(int fd) {
  SetOutput([fd](std::string_view text) { static_cast<void>(WriteAll(fd, text).ok()); });
}

std::string TreeList::Render() const {
  const Continuation continuation = Continuations(items_);
  const std::string spaces(CodePointCount(style_.connector), ' ');
  const bool replaceFeeds = style_.newline != "\n";
  std::string out;
  std::string prefix;
  std::string replaced;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    const TreeItem& item = items_[k];
    prefix = style_.linePrefix;
    for (std::size_t d = 0; d < item.level; ++d) {
      prefix.append(continuation.flags[continuation.start[k] + d] ? style_.connector : spaces);
    }
    const bool top = k == 0;
    const bool first = top || items_[k - 1].level < item.level;
    const bool last = continuation.last[k] != 0;
    const bool bottom = k + 1 == items_.size();
    // The single bullet is only for a first item with no other at its level; an only child further
    // down takes the bottom one.
    const std::string& bullet = first && last    ? (top ? style_.single : style_.bottom)
                                : top            ? style_.top
                                : first          ? style_.first
                                : bottom || last ? style_.bottom
                                                 : style_.middle;
    std::string_view text = item.text;
    if (replaceFeeds && text.find('\n') != std::string_view::npos) {
      replaced.clear();
      for (const char c : text) {
        if (c == '\n') {
          replaced.append(style_.newline);
        } else {
          replaced.push_back(c);
        }
      }
      text = replaced;
    }
    if (k > 0) out.push_back('\n');
    out.append(prefix).append(bullet).push_back(' ');
    std::size_t feed = text.find('\n');
    out.append(text.substr(0, feed));
    while (feed != std::string_view::npos) {
      text.remove_prefix(feed + 1);
      feed = text.find('\n');
      out.push_back('\n');
      // Further lines of an item keep its prefix; in place of the bullet, the connector leads on
      // to the next item of this level, or spaces fill the gap when there is none.
      out.append(prefix).append(last ? spaces : style_.connector).append(text.substr(0, feed));
    }
  }
  if (output_ && !out.empty()) {
    // The line feed is for the output only and comes off again before the text is returned.
    out.push_back('\n');
    output_(out);
    out.pop_back();
  }
  return out;
}

}  // namespace render
