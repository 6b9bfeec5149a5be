/*
 * Keeps two constant tables that describe the fields of client and device records, and answers
 * from them. ClientFields and DeviceFields hand out views of the tables, which the other functions
 * take as an argument, so one lookup and one listing serve both. A row's kind is what KindOf
 * returns for its name, and it also decides the note that FieldDefinitions puts after the meaning.
 */
#include "cmd/record_fields.h"

#include <array>
#include <string>

namespace cmd {
namespace {

constexpr std::string_view kSiteMeaning =
    "the name of its site as the controller shows it (looked up from site_id)";

// Field names and what they hold as public descriptions of the
// controller's data give them.
constexpr std::array<RecordField, 17> kClientFields = {{
    {"fixed_ip", FieldKind::Value,
     "the IP address reserved for it, in use while use_fixedip is true"},
    {"name", FieldKind::Value, "the name it was given in the controller"},
    {"hostname", FieldKind::Value, "the host name it gave itself (DHCP)"},
    {"mac", FieldKind::Value, "its MAC address"},
    {"first_seen", FieldKind::Moment, "when the controller first saw it"},
    {"last_seen", FieldKind::Moment, "when it was last seen"},
    {"oui", FieldKind::Value, "its vendor, named from the first half of its MAC address"},
    {"is_wired", FieldKind::Value, "true for a wired client, false for a wireless one"},
    {"is_guest", FieldKind::Value, "true for a client of a guest network"},
    {"note", FieldKind::Value, "the note written about it in the controller"},
    {"noted", FieldKind::Value, "true when it was given a name or a note"},
    {"blocked", FieldKind::Value, "true when it is blocked"},
    {"use_fixedip", FieldKind::Value, "true when its fixed_ip is in use (what --fixed selects)"},
    {"network_id", FieldKind::Value, "the _id of its network in the collection networkconf"},
    {"assoc_time", FieldKind::Moment, "when its current wireless association began"},
    {"latest_assoc_time", FieldKind::Moment, "when it last associated with an access point"},
    {"site", FieldKind::Site, kSiteMeaning},
}};

// The count in the type must follow the rows: one row too many does not compile, but one too few
// leaves a default entry at the end, which FieldDefinitions would list as well.
constexpr std::array<RecordField, 14> kDeviceFields = {{
    {"fixed_ip", FieldKind::Value, "a fixed IP address, where one is set"},
    {"name", FieldKind::Value, "the name it was given in the controller"},
    {"hostname", FieldKind::Value, "its host name, where it has one"},
    {"mac", FieldKind::Value, "its MAC address"},
    {"ip", FieldKind::Value, "its IP address, which the rows are ordered by"},
    {"model", FieldKind::Value, "its model code, such as U6LR or USW24P"},
    {"type", FieldKind::Value, "its kind: uap (access point), usw (switch), ugw or udm (gateway)"},
    {"version", FieldKind::Value, "its firmware version"},
    {"state", FieldKind::State, "its state, such as connected or pending adoption"},
    {"uptime", FieldKind::Duration, "how long it has been running"},
    {"last_seen", FieldKind::Moment, "when the controller last heard from it"},
    {"adopted", FieldKind::Value, "true once the controller has adopted it"},
    {"serial", FieldKind::Value, "its serial number"},
    {"site", FieldKind::Site, kSiteMeaning},
}};

// Each note starts with a space because it is joined straight onto the meaning.
std::string_view KindNote(FieldKind kind) {
  switch (kind) {
    case FieldKind::Value:
      return "";
    case FieldKind::Moment:
      return " (a time)";
    case FieldKind::Duration:
      return " (a duration)";
    case FieldKind::State:
      return " (a number, shown in words: see States)";
    // No note is needed, as the meaning used for site rows already says that the name is looked
    // up.
    case FieldKind::Site:
      return "";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, a
  // compiler can warn when a new kind is not handled.
  return "";
}

}  // namespace

// The span owns nothing, but the table it views lasts as long as the program, so callers may keep
// it.
std::span<const RecordField> ClientFields() {
  return kClientFields;
}

std::span<const RecordField> DeviceFields() {
  return kDeviceFields;
}

// The name must match exactly, including case. A name the table lacks counts as a plain Value, not
// as an error: "uptime" is a Duration among the device fields and a Value among the client fields.
FieldKind KindOf(std::span<const RecordField> fields, std::string_view name) {
  for (const RecordField& field : fields) {
    if (field.name == name) return field.kind;
  }
  return FieldKind::Value;
}

// Keeps the order of the table. The client row last_seen, for example, reads "when it was last
// seen (a time)".
cli::Definitions FieldDefinitions(std::span<const RecordField> fields) {
  cli::Definitions definitions;
  for (const RecordField& field : fields) {
    definitions.push_back({{std::string(field.name)},
                           std::string(field.meaning) + std::string(KindNote(field.kind))});
  }
  return definitions;
}

}  // namespace cmd
