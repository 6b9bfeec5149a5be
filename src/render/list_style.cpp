/*
 * Fills the records of the tree-list looks once, on the first lookup, and hands out references
 * into that table, which stay valid until the program ends. Bullet looks repeat one mark at every
 * position; line looks share one piece between first and middle items.
 */
#include "render/list_style.h"

#include <array>

namespace render {
namespace {

ListStyleSpec Bullets(const char* bullet) {
  return {bullet, bullet, bullet, bullet, "  ", bullet, "\n", ""};
}

ListStyleSpec Lines(const char* single, const char* top, const char* middle, const char* connector,
                    const char* bottom) {
  return {single, top, middle, middle, connector, bottom, "\n", ""};
}

std::array<ListStyleSpec, 11> BuildListStyles() {
  return {
      Bullets("*"),
      Bullets("●"),
      Bullets("✽"),
      Bullets("■"),
      Bullets("★"),
      Bullets("▶"),
      Lines("━━", "┏━", "┣━", "┃  ", "┗━"),
      Lines("══", "╔═", "╠═", "║  ", "╚═"),
      Lines("──", "┌─", "├─", "│  ", "└─"),
      Lines("──", "╭─", "├─", "│  ", "╰─"),
      ListStyleSpec{"*", "*", "*", "*", "  ", "*", "<br/>", "  "},
  };
}

}  // namespace

const ListStyleSpec& ListStyleSpecFor(ListStyle style) {
  static const std::array<ListStyleSpec, 11> styles = BuildListStyles();
  // A negative value would wrap to a large unsigned one, so the single bound check below catches
  // it too.
  const auto index = static_cast<unsigned>(style);
  return index < styles.size() ? styles[index] : styles[0];
}

}  // namespace render
