// Durations as people type them: a whole number and a unit, s (seconds),
// m (minutes), h (hours), d (days) or w (weeks), several in a row adding up
// ("1h30m"); "0" alone is no time at all.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/status.h"

// The duration text stands for; fails (a usage error whose message says what
// a duration must look like, "must be ...") for anything else: an empty text, a sign, a number
// without a unit, an unknown unit, or one too long to count.
Result<std::chrono::seconds> ParseDuration(std::string_view text);

// seconds in the largest units that divide it, as ParseDuration reads them
// ("1h30m", "10m", "0").
std::string FormatDuration(std::chrono::seconds seconds);
