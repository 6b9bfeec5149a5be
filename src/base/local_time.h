// Moments, as whole seconds since 1970-01-01 00:00:00 UTC, written in this
// machine's local time: the zone the TZ variable names, else the system's
// own (/etc/localtime). The zone is read afresh on every call, so a program
// that changes TZ sees the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "2026-12-17 21:04": the local date and time to the minute (the seconds
// are dropped, not rounded). Nothing when the system cannot convert the
// moment.
std::optional<std::string> LocalDateTimeToMinute(std::int64_t secondsSince1970);

// "2026-12-17T21:04:05+01:00": ISO 8601, the local date and time to the
// second and the zone's offset from UTC at that moment ("+00:00" in UTC).
// Nothing when the system cannot convert the moment.
std::optional<std::string> LocalIso8601(std::int64_t secondsSince1970);
