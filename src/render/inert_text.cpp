#include "render/inert_text.h"

#include "base/utf8.h"

namespace render {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kEscapeByte = '\x1b';

bool IsAsciiControl(unsigned char c) {
  return (c < 0x20 && c != '\n') || c == 0x7F;
}

bool IsHiddenControl(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Length of the SGR sequence at pos (ESC "[" params "m"), or 0 when the ESC
// there starts anything else.
std::size_t SgrLength(std::string_view text, std::size_t pos) {
  if (pos + 1 >= text.size() || text[pos + 1] != '[') return 0;
  for (std::size_t i = pos + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'm') return i + 1 - pos;
    if (!(c >= '0' && c <= '9') && c != ';' && c != ':') return 0;
  }
  return 0;
}

// What the byte or code point at pos is: kept as it is (length n), or shown
// visibly.
struct Piece {
  std::size_t size;
  bool hidden;  // a control to show visibly
  char32_t codePoint;
};

Piece PieceAt(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c == kEscapeByte) {
    const std::size_t sgr = SgrLength(text, pos);
    if (sgr != 0) return {sgr, false, 0};
  }
  if (c < 0x80) return {1, IsAsciiControl(c), c};
  const DecodedCodePoint decoded = DecodeUtf8(text, pos);
  // A byte that is not UTF-8 could be a C1 control to a terminal that reads
  // eight-bit text.
  if (decoded.size == 0) return {1, true, c};
  return {decoded.size, IsHiddenControl(decoded.codePoint), decoded.codePoint};
}

// "\xHH" for a byte (an ASCII control, or a byte that is not UTF-8),
// "\uHHHH" for a code point.
void AppendVisible(std::string& out, const Piece& piece) {
  const char32_t cp = piece.codePoint;
  if (piece.size == 1) {
    const char escape[] = {'\\', 'x', kHexDigits[cp >> 4], kHexDigits[cp & 0xF]};
    out.append(escape, sizeof escape);
    return;
  }
  const char escape[] = {'\\',
                         'u',
                         kHexDigits[(cp >> 12) & 0xF],
                         kHexDigits[(cp >> 8) & 0xF],
                         kHexDigits[(cp >> 4) & 0xF],
                         kHexDigits[cp & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

bool NeedsInerting(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) {
      ++pos;
      continue;
    }
    const Piece piece = PieceAt(text, pos);
    if (piece.hidden) return true;
    pos += piece.size;
  }
  return false;
}

void AppendInert(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) {
      ++pos;
      continue;
    }
    const Piece piece = PieceAt(text, pos);
    if (piece.hidden) {
      out.append(text.data() + run, pos - run);
      AppendVisible(out, piece);
      run = pos + piece.size;
    }
    pos += piece.size;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string MakeInert(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendInert(out, text);
  return out;
}

}  // namespace render
