// The program's version text: the release, a hyphen, the number of commits
// since the release tag, a hyphen, "g" and the abbreviated source revision.
#pragma once

extern const char* const kVersion;
