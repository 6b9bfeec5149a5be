// The fields of the controller's records that clients and devices know by
// name: what each holds, for the manual and for completion, and which hold
// moments (whole seconds since 1970) or durations (whole seconds), which
// the tables for people show as dates and times or as days, hours and
// minutes, or a device's state, shown in words. One column, site, is no
// stored field: it is the name of the site the record's site_id names.
// Every other field, and every field of dump, is shown as stored.
#pragma once

#include <span>
#include <string_view>

#include "cli/manual.h"

namespace cmd {

enum class FieldKind {
  Value,     // anything: shown as stored
  Moment,    // seconds since 1970
  Duration,  // seconds
  State,     // a device's state, numbered as device_states.h says
  Site,      // not stored: the name of the site that site_id names (sites.h)
};

struct RecordField {
  std::string_view name;
  FieldKind kind;
  std::string_view meaning;  // one clause: "when it was last seen"
};

// The client records (collection user of ace), the four default columns
// first.
std::span<const RecordField> ClientFields();

// The device records (collection device of ace), the four default columns
// first.
std::span<const RecordField> DeviceFields();

// The kind of the field of that name among fields: Value for any other name
// (a dotted path included).
FieldKind KindOf(std::span<const RecordField> fields, std::string_view name);

// Each field and its meaning, as the manual lists the values of a flag.
cli::Definitions FieldDefinitions(std::span<const RecordField> fields);

}  // namespace cmd
