/*
 * Keeps the names of render modes, table styles and list styles in tables built on first use and
 * handed out by reference.
 */
#include "render/selectors.h"

namespace render {

const NameTable& RenderModeNames() {
  static const NameTable names = {{"table"},          {"csv"},  {"html"},
                                  {"md", "markdown"}, {"json"}, {"jsonl"}};
  return names;
}

const NameTable& TableStyleNames() {
  // Position is the value: "color" stands at index 5, TableStyle::ColorBright, so entries must
  // follow the enumeration's order.
  static const NameTable names = {
      {"default"},          {"bold"},
      {"double"},           {"light"},
      {"round", "rounded"}, {"color", "color-bright"},
      {"color-dark"},
  };
  return names;
}

const NameTable& ListStyleNames() {
  static const NameTable names = {
      {"default"}, {"circle"}, {"flower"}, {"square"},  {"star"},           {"triangle"},
      {"bold"},    {"double"}, {"light"},  {"rounded"}, {"md", "markdown"},
  };
  return names;
}

}  // namespace render
