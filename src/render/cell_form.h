// CellForm: how a table column writes its values. As stored (the cell text
// of document_table.h), or, for a column whose values are known to hold
// whole seconds, read as a moment or a duration a person can take in:
// which columns those are is for the caller to know.
#pragma once

#include <string>

#include "render/document.h"

namespace render {

enum class CellForm {
  Stored,       // the value's own cell text
  LocalMinute,  // seconds since 1970 as local date and time: 2026-12-17 21:04
  LocalIso,     // seconds since 1970 as ISO 8601 with the offset: 2026-12-17T21:04:05+01:00
  Duration,     // seconds as days, hours and minutes: 3d 4h 12m
};

// Appends value's text in form and returns true when the value is of the
// kind the form reads: a whole number of seconds, from 0 for a duration,
// from 0 (1970) to 253402300799 (9999-12-31 23:59:59 UTC) for a moment.
// Otherwise (another number, a text, a date map, anything else, and every
// value in the Stored form) appends nothing and returns false: the caller
// then writes the value as stored.
bool AppendInForm(std::string& out, const Document& value, CellForm form);

}  // namespace render
