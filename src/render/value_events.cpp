/*
 * Walks a built value and tells it to a consumer as events, with parts between their start and
 * end.
 */
#include "render/value_events.h"

namespace render {

// Recurses once per level of nesting. The switch has no default, so a new kind of value needs its
// own case here, or nothing would be told for it.
void EmitEvents(const Document& value, ValueEvents& events) {
  switch (value.type()) {
    case Document::value_t::object:
      events.StartObject();
      // The map's own members, read directly: items() would make a proxy for
      // each.
      for (const auto& [key, member] : value.get_ref<const Document::object_t&>()) {
        events.Key(key);
        EmitEvents(member, events);
      }
      events.EndObject();
      return;
    case Document::value_t::array:
      events.StartArray();
      for (const Document& element : value) EmitEvents(element, events);
      events.EndArray();
      return;
    case Document::value_t::string:
      events.String(value.get_ref<const std::string&>());
      return;
    case Document::value_t::number_float:
    case Document::value_t::number_integer:
    case Document::value_t::number_unsigned:
      // All three number kinds are told alike, converted to double.
      events.Number(value.get<double>());
      return;
    case Document::value_t::boolean:
      events.Bool(value.get<bool>());
      return;
    case Document::value_t::binary:
      events.Binary(value.get_binary());
      return;
    case Document::value_t::null:
    case Document::value_t::discarded:
      events.Null();
      return;
  }
}

}  // namespace render
