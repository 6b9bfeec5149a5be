/*
 * Lays a table out as lines of padded cells with optional frame, rules and colours. WriteBoxTable
 * makes a BoxWriter for one table, whose Render appends the header, rules and data rows to the
 * sink's text in order and calls RowDone after each data row. Row takes the cells of one row apart
 * line by line and gives each piece to Segment, which pads it and, when there is a colour, passes
 * it on to AppendColored.
 */
#include "render/box_table.h"

#include <string_view>
#include <vector>

#include "render/width.h"

namespace render {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// Holds references to the style's own strings, so it must not outlive the style; Render builds one
// for each Rule call.
struct RuleChars {
  const std::string& left;
  const std::string& separator;
  const std::string& right;
};

class BoxWriter {
 public:
  // Keeps references to table, style and sink, which must outlive the writer. Without colour
  // output the three colour strings stay empty, and an empty colour is what tells Segment to write
  // plain text. The padding is measured in display columns, not bytes.
  BoxWriter(const DocumentTable& table, const TableStyleSpec& style, bool colorOutput,
            TextOut& sink)
      : sink_(sink),
        out_(sink.text()),
        table_(table),
        style_(style),
        padWidth_(DisplayWidth(style.leftPadding, table.EastAsian()) +
                  DisplayWidth(style.rightPadding, table.EastAsian())),
        headerColor_(colorOutput ? ColorSequence(style.HeaderColor) : std::string()),
        rowColor_(colorOutput ? ColorSequence(style.RowColor) : std::string()),
        altRowColor_(colorOutput ? ColorSequence(style.AltRowColor) : std::string()),
        rest_(table.ColumnCount()),
        done_(table.ColumnCount()) {}

  void Render() {
    sink_.Reserve(EstimateSize());
    if (style_.OuterBorder) Rule({style_.topLeft, style_.topTee, style_.topRight});
    Row(kHeader, table_.HeaderLineCount(), headerColor_);
    if (style_.HeaderRule) Rule({style_.leftTee, style_.cross, style_.rightTee});
    for (std::size_t row = 0; row < table_.RowCount(); ++row) {
      Row(row, table_.DataLineCount(row), row % 2 == 0 ? rowColor_ : altRowColor_);
      sink_.RowDone();
    }
    if (style_.OuterBorder) Rule({style_.bottomLeft, style_.bottomTee, style_.bottomRight});
  }

 private:
  // The largest index stands for the header, so that Row and Cell serve header and data rows
  // alike.
  static constexpr std::size_t kHeader = static_cast<std::size_t>(-1);

  const TableCell& Cell(std::size_t row, std::size_t column) const {
    return row == kHeader ? table_.HeaderCell(column) : table_.DataCell(row, column);
  }

  // A guess at the bytes needed, not a limit: cells of several lines can need more. Two columns of
  // width 4 with padding 2, one-byte edges and rules and no colour give 2 + 2 * 7 = 16 per line,
  // so 10 rows reserve 15 * 17 = 255.
  std::size_t EstimateSize() const {
    std::size_t line = 2 * style_.leftEdge.size();
    for (std::size_t c = 0; c < table_.ColumnCount(); ++c) {
      line += table_.ColumnWidth(c) + padWidth_ + style_.columnRule.size();
      if (!rowColor_.empty()) line += rowColor_.size() + kReset.size();
    }
    return (table_.RowCount() + 5) * (line + 1);
  }

  // The line feed goes before each line but the first, so callers need not know which line is the
  // last.
  void StartLine() {
    if (startedLine_) out_.push_back('\n');
    startedLine_ = true;
  }

  void Rule(const RuleChars& chars) {
    StartLine();
    if (style_.OuterBorder) out_.append(chars.left);
    for (std::size_t c = 0; c < table_.ColumnCount(); ++c) {
      if (c > 0 && style_.ColumnRules) out_.append(chars.separator);
      // The same column width plus padding that Segment fills, so rules and cells line up.
      for (std::size_t i = table_.ColumnWidth(c) + padWidth_; i > 0; --i) {
        out_.append(style_.horizontalRule);
      }
    }
    if (style_.OuterBorder) out_.append(chars.right);
  }

  // Cells with fewer lines than lineCount still get a padded, empty piece on each remaining line,
  // which keeps the columns to their right in place.
  void Row(std::size_t row, std::size_t lineCount, const std::string& color) {
    for (std::size_t c = 0; c < table_.ColumnCount(); ++c) {
      rest_[c] = Cell(row, c).text;
      done_[c] = false;
    }
    for (std::size_t line = 0; line < lineCount; ++line) {
      StartLine();
      if (style_.OuterBorder) out_.append(style_.leftEdge);
      for (std::size_t c = 0; c < table_.ColumnCount(); ++c) {
        if (c > 0 && style_.ColumnRules) out_.append(style_.columnRule);
        const TableCell& cell = Cell(row, c);
        std::string_view text = NextLine(c);
        std::size_t width;
        // Upper-casing can change the width, so the stored one is not used here. The view into
        // upper_ holds only until the next header cell, and Segment has used it by then.
        if (row == kHeader && style_.upperCaseHeader) {
          upper_.clear();
          AppendUpperCase(upper_, text);
          text = upper_;
          width = DisplayWidth(text, table_.EastAsian());
        } else {
          // A one-line cell was measured when the table was built.
          width =
              text.size() == cell.text.size() ? cell.width : DisplayWidth(text, table_.EastAsian());
        }
        Segment(text, width, table_.ColumnWidth(c), table_.IsNumeric(c), color);
      }
      if (style_.OuterBorder) out_.append(style_.rightEdge);
    }
  }

  // The next line of a cell, or an empty one once its lines are used up.
  std::string_view NextLine(std::size_t column) {
    // An empty rest is not enough to tell the end: "a\n" gives "a", then one empty last line, and
    // only then is the cell used up.
    if (done_[column]) return {};
    std::string_view& rest = rest_[column];
    const std::size_t feed = rest.find('\n');
    if (feed == std::string_view::npos) {
      done_[column] = true;
      return rest;
    }
    const std::string_view line = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    return line;
  }

  // The padded, aligned cell line; coloured when a colour is given.
  void Segment(std::string_view text, std::size_t width, std::size_t columnWidth, bool alignRight,
               const std::string& color) {
    // Coloured text is gathered in segment_ first, since AppendColored must see the whole piece,
    // padding included, to place its sequences.
    std::string& target = color.empty() ? out_ : segment_;
    if (!color.empty()) segment_.clear();
    // The test keeps the unsigned subtraction from wrapping when the text is wider than its
    // column. Width 3 in a column of 8 gives 5 spaces.
    const std::size_t fill = width < columnWidth ? columnWidth - width : 0;
    target.append(style_.leftPadding);
    if (alignRight) target.append(fill, ' ');
    target.append(text);
    if (!alignRight) target.append(fill, ' ');
    target.append(style_.rightPadding);
    if (!color.empty()) AppendColored(out_, segment_, color);
  }

  TextOut& sink_;
  std::string& out_;  // the sink's text
  const DocumentTable& table_;
  const TableStyleSpec& style_;
  const std::size_t padWidth_;
  const std::string headerColor_;
  const std::string rowColor_;
  const std::string altRowColor_;
  std::string segment_;
  std::string upper_;
  // Views into the table's cell texts, set afresh by each Row call.
  std::vector<std::string_view> rest_;
  std::vector<char> done_;
  bool startedLine_ = false;
};

}  // namespace

void AppendColored(std::string& out, std::string_view segment, std::string_view color) {
  if (color.empty()) {
    out.append(segment);
    return;
  }
  // Without an escape there is no reset to look for, so the text is wrapped directly and no
  // temporary string is needed.
  if (segment.find('\x1b') == std::string_view::npos) {
    if (segment.empty()) return;  // colour then reset: both dropped
    out.append(color);
    out.append(segment);
    out.append(kReset);
    return;
  }
  std::string wrapped;
  wrapped.reserve(segment.size() + 4 * color.size());
  if (!segment.starts_with("\x1b[")) wrapped.append(color);
  std::size_t start = 0;
  // Each reset inside would end the colour for the text after it, so the colour is put back there.
  // With colour C and reset R, "aRb" becomes "CaRCbR".
  while (true) {
    const std::size_t at = segment.find(kReset, start);
    if (at == std::string_view::npos) {
      wrapped.append(segment.substr(start));
      break;
    }
    const std::size_t end = at + kReset.size();
    wrapped.append(segment.substr(start, end - start));
    wrapped.append(color);
    start = end;
  }
  if (!segment.ends_with(kReset)) wrapped.append(kReset);

  // Two resets in a row leave a colour with nothing to paint: "aRRb" is first wrapped as
  // "CaRCRCbR", and dropping the pair "CR" gives "CaRCbR".
  const std::string pair = std::string(color).append(kReset);
  start = 0;
  while (true) {
    const std::size_t at = wrapped.find(pair, start);
    if (at == std::string::npos) {
      out.append(wrapped, start);
      break;
    }
    out.append(wrapped, start, at - start);
    start = at + pair.size();
  }
}

void WriteBoxTable(const DocumentTable& table, const TableStyleSpec& style, bool colorOutput,
                   TextOut& out) {
  if (table.ColumnCount() == 0) return;
  BoxWriter(table, style, colorOutput, out).Render();
}

std::string RenderBoxTable(const DocumentTable& table, const TableStyleSpec& style,
                           bool colorOutput) {
  TextOut out;
  WriteBoxTable(table, style, colorOutput, out);
  return out.Take();
}

}  // namespace render
