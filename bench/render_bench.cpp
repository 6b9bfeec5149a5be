// Measures the table forms and the JSON export on 100,000 client-like
// documents: rows per second of each, and the peak resident memory.
//
//   bench_render [rows]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/json_writer.h"
#include "render/render_documents.h"
#include "render/table_style.h"

namespace {

using render::Document;

// Keeps only the low eight bits, so a caller shifts the byte it wants down first: Hex2(0x1234)
// gives "34".
std::string Hex2(unsigned value) {
  static const char digits[] = "0123456789abcdef";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// A client record as the device stores it: most have a name, some a fixed
// address, a few a non-ASCII name, all a MAC address and some counters.
Document Client(unsigned i) {
  static const char* const kNames[] = {"Living room TV", "nas",          "printer-2nd-floor",
                                       "Pixel 7",        "Küchenradio",  "thermostat",
                                       "MacBook-Pro",    "会議室カメラ", "garage door"};
  Document d = Document::object();
  // Sixteen fixed digits, six from the low 24 bits of i and two more make the 24 digits of an
  // ObjectId, distinct for the first 16,777,216 records.
  d["_id"] = {{"$oid", "65a1b2c3d4e5f607" + Hex2(i >> 16) + Hex2(i >> 8) + Hex2(i) + "ab"}};
  d["mac"] = "f0:9f:c2:" + Hex2(i >> 16) + ":" + Hex2(i >> 8) + ":" + Hex2(i);
  // For i = 100 the name is kNames[1] and 100 % 97, "nas 3"; every third record has no name key at
  // all, so the tables also meet missing fields.
  if (i % 3 != 0) d["name"] = std::string(kNames[i % 9]) + " " + std::to_string(i % 97);
  if (i % 4 == 0) {
    d["fixed_ip"] = "192.168." + std::to_string((i >> 8) & 0xFF) + "." + std::to_string(i & 0xFF);
    d["use_fixedip"] = true;
  }
  d["hostname"] = "host-" + std::to_string(i);
  d["oui"] = "Ubiquiti Inc";
  // A fraction for odd i (3 gives 112.5) and a whole number for even i, so both shapes of a double
  // are written.
  d["uptime"] = static_cast<double>(i) * 37.5;
  d["first_seen"] = 1700000000.0 + i;
  d["last_seen"] = {{"$date", "2024-03-01T12:34:56.789Z"}};
  d["noted"] = i % 5 == 0;
  d["network_members"] = Document::array({"lan", "iot"});
  return d;
}

// The highest resident size so far, which Linux counts in KiB. It never falls, so each line
// Measure prints includes the peaks of the steps before it.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Best of a few runs, so that a busy shared machine disturbs less.
void Measure(const char* name, std::size_t rows, const std::function<std::string()>& render) {
  double best = 1e9;
  std::size_t bytes = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // The text is freed only after elapsed is taken, so releasing it is not timed, while building
    // it is.
    const std::string text = render();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
    bytes = text.size();
  }
  std::printf("%-14s %8.1f ms  %12.0f rows/s  %7.1f MB out  peak RSS %7.1f MB\n", name, best * 1e3,
              static_cast<double>(rows) / best, static_cast<double>(bytes) / 1e6,
              static_cast<double>(PeakKiB()) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  std::vector<Document> docs;
  docs.reserve(rows);
  // Built before any timing starts and kept to the end, so the documents count in every peak but
  // in no elapsed time.
  for (std::size_t i = 0; i < rows; ++i) docs.push_back(Client(static_cast<unsigned>(i)));
  std::printf("%zu documents built, peak RSS %.1f MB\n", rows,
              static_cast<double>(PeakKiB()) / 1024.0);

  const std::vector<std::string> fields = {"fixed_ip", "name", "mac", "uptime"};
  const auto table = [&](render::RenderMode mode, render::TableStyle style, bool color) {
    // mode, style and color are copied because they are parameters of the outer lambda, gone once
    // it returns; docs and fields live in main and outlast every call.
    return [&docs, &fields, mode, style, color] {
      return render::RenderDocuments(docs, fields, mode, render::TableStyleSpecFor(style),
                                     render::RenderOptions{color, false});
    };
  };
  Measure("box default", rows,
          table(render::RenderMode::Table, render::TableStyle::Default, false));
  Measure("box color", rows,
          table(render::RenderMode::Table, render::TableStyle::ColorBright, true));
  Measure("csv", rows, table(render::RenderMode::Csv, render::TableStyle::Default, false));
  Measure("html", rows, table(render::RenderMode::Html, render::TableStyle::Default, false));
  Measure("md", rows, table(render::RenderMode::Markdown, render::TableStyle::Default, false));
  // Takes no field list, unlike the four-column forms above, so its rows per second are not for
  // the same amount of data.
  Measure("json", rows, [&docs] { return render::WriteJson(docs); });
  return 0;
}
