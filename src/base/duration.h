// Durations as people type and read them: whole numbers with a unit, s
// (seconds), m (minutes), h (hours), d (days of 24 hours) or w (weeks of 7
// days), such as 90s, 15m, 1h, 7d or 2w.
//
// Grammar: "0" alone, or one or more groups of decimal digits and a unit,
// from the largest unit down, each unit at most once: 1h30m, 2d12h, 1w2d.
// Nothing else: no sign, no fraction, no blanks, units in lower case only.
// A compound value in any other order (30m1h, 1h1h) is refused rather than
// added up, since it is more likely a slip than meant.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/status.h"

// The duration text stands for, or an error whose message says what is wrong
// with it (empty, negative, a fraction, a missing number or unit, an unknown
// unit, units out of order, too long for 64 bits of seconds), to be shown
// after the name of whatever gave the text.
Result<std::chrono::seconds> ParseDuration(std::string_view text);

// The shortest text ParseDuration reads back as the same duration: each
// unit from w down to s that is not zero, with no blanks ("1h30m", "1w1d",
// "45s"); "0" for none. A negative duration gets a leading "-" (which
// ParseDuration refuses).
std::string FormatDuration(std::chrono::seconds duration);

// A duration for reading at a glance, to the minute: days, hours and
// minutes from the largest that is not zero down to minutes, separated by
// blanks ("3d 4h 12m", "1h 0m", "5m"); under a minute, the seconds ("45s").
// Seconds past the last whole minute are dropped, not rounded. A negative
// duration gets a leading "-".
std::string FormatDurationToMinutes(std::chrono::seconds duration);
