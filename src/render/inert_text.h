// Inert text: text from the device made safe to show on a terminal. A
// device's name or a database's error message may hold control characters
// and escape sequences that would move the cursor, clear the screen, set the
// window title, write the clipboard or make the terminal answer on standard
// input; bidi controls would reorder what is shown. Each of these is shown
// visibly instead, and counted in the width like any other text:
//
//   - C0 controls other than line feed, and DEL: "\xHH" ("\x1b", "\x07");
//   - bytes that are not UTF-8 (to an eight-bit terminal some are C1
//     controls): "\xHH" too;
//   - C1 controls (U+0080 to U+009F) and the bidi embedding, override and
//     isolate controls (U+202A to U+202E, U+2066 to U+2069): "\uHHHH".
//
// Select Graphic Rendition sequences (ESC "[" digits, ";" or ":" ... "m")
// stay as they are: they only colour, and the table rules already count them
// as taking no width. Everything else is unchanged.
// Only for a terminal: pipes and files get the text as it is.
#pragma once

#include <string>
#include <string_view>

namespace render {

// Whether text holds anything that MakeInert would change.
bool NeedsInerting(std::string_view text);

// Appends text made inert to out.
void AppendInert(std::string& out, std::string_view text);

// text made inert.
std::string MakeInert(std::string_view text);

}  // namespace render
