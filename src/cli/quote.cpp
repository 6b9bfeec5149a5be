/*
 * Makes texts visible and unambiguous inside messages. Quote and QuoteLetter send each code point
 * through AppendEscaped, which is told the surrounding quote character and escapes that one alone:
 * a single quote stays bare in Quote, a double quote in QuoteLetter. BackquoteList keeps words raw
 * where CanBackquote allows it and otherwise falls back to Quote.
 */
#include "cli/quote.h"

#include <utf8proc.h>

#include <cstdio>

#include "cli/code_points.h"

namespace cli {
namespace {

bool IsPrintable(utf8proc_int32_t cp) {
  // The plain blank is the only separator that passes. Others, such as the no-break space U+00A0,
  // fall to the default with control, format, private-use and unassigned code points.
  if (cp == ' ') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

std::string Hex(const char* format, unsigned value) {
  // The longest result is "\U" and eight digits, 11 bytes with the terminator.
  char buffer[16];
  (void)std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Appends the escaped form of one code point (or one invalid byte, cp < 0).
void AppendEscaped(std::string& out, utf8proc_int32_t cp, unsigned char byte, char quote) {
  if (cp < 0) {
    out += Hex("\\x%02x", byte);
    return;
  }
  // Tested before IsPrintable, which would accept both characters and write them bare, ending the
  // quoted text early.
  if (cp == quote || cp == '\\') {
    out += '\\';
    out += static_cast<char>(cp);
    return;
  }
  if (IsPrintable(cp)) {
    AppendUtf8(out, static_cast<char32_t>(cp));
    return;
  }
  switch (cp) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
  }
  if (cp < ' ' || cp == 0x7f) {
    out += Hex("\\x%02x", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    out += Hex("\\u%04x", static_cast<unsigned>(cp));
  } else {
    out += Hex("\\U%08x", static_cast<unsigned>(cp));
  }
}

bool CanBackquote(std::string_view text) {
  bool can = true;
  ForEachCodePoint(text, [&](int32_t cp, unsigned char) {
    // A tab is a control character like any other, and so are the C1
    // controls: they go in double quotes, escaped.
    const bool control = cp < ' ' || (cp >= 0x7f && cp <= 0x9f);
    // can holds the verdict on the latest code point only, so the walk has to stop at the first
    // refusal, which returning it requests. Empty text keeps the initial true.
    can = cp >= 0 && cp != 0xFEFF && !control && cp != '`';
    return can;
  });
  return can;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  ForEachCodePoint(text, [&](int32_t cp, unsigned char byte) {
    AppendEscaped(out, cp, byte, '"');
    return true;
  });
  out += '"';
  return out;
}

std::string QuoteLetter(char letter) {
  // char may be signed; without the cast a byte from 0x80 up could turn negative and pass the test
  // below as ASCII.
  auto byte = static_cast<unsigned char>(letter);
  std::string out = "'";
  if (byte < 0x80) {
    AppendEscaped(out, byte, byte, '\'');
  } else {
    // A lone byte of this range is not valid UTF-8, so it is passed as invalid: 0xc3 gives '\xc3'.
    AppendEscaped(out, -1, byte, '\'');
  }
  out += '\'';
  return out;
}

std::string BackquoteList(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    // The words a and b`c come out as [`a` "b`c"], since backquotes offer no escape for a
    // backquote.
    out += CanBackquote(words[i]) ? "`" + words[i] + "`" : Quote(words[i]);
  }
  out += ']';
  return out;
}

}  // namespace cli
