// TreeList: an indented list of texts drawn as a tree, with bullets and
// connector lines taken from a ListStyleSpec.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/document.h"
#include "render/list_style.h"

namespace render {

struct TreeItem {
  std::size_t level = 0;
  std::string text;
};

class TreeList {
 public:
  using Output = std::function<void(std::string_view)>;

  TreeList();

  // Appends an item at the current level; tabs become four spaces and
  // carriage returns are dropped, and, once SetInert was called, the rest is
  // made inert for a terminal (inert_text.h).
  void Append(std::string_view text);
  void SetInert(bool inert) { inert_ = inert; }
  // Appends the text form of any value (a text value as it is).
  void AppendValue(const Document& value);

  // Raises the current level by one, but only when the last item is at the
  // current level or deeper (so never twice without an item between).
  void Indent();
  // Lowers the current level by one, down to 0.
  void UnIndent();

  void SetStyle(const ListStyleSpec& style) { style_ = style; }
  // Render also writes its text and one line feed here (write errors ignored).
  void SetOutput(Output output) { output_ = std::move(output); }
  void SetOutput(int fd);

  // The tree as text, without a line feed at the end; also written to the
  // output, when one is set and the text is not empty.
  std::string Render() const;

  const std::vector<TreeItem>& Items() const { return items_; }
  std::size_t CurrentLevel() const { return level_; }

 private:
  std::vector<TreeItem> items_;
  std::size_t level_ = 0;
  bool inert_ = false;
  ListStyleSpec style_;
  Output output_;
};

}  // namespace render
