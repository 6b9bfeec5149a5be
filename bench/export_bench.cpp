// Measures lanscry's own cost per document on the dump paths, without the
// network: client records encoded as BSON in memory (the shape of
// dataset.py's), each handed over as the cursor would, then written as the
// JSON export or drawn as a box table. Prints documents per second and CPU
// microseconds per document of each step, best of a few runs.
//
//   bench_export [documents] [json|ejson|table|all] [output-directory]
//
// json: only the export as `dump` runs it (each record told as events to
// the JSON writer); ejson: that export and then `dump --ejson` in each mode
// and layout (each record's bytes to the Extended JSON writer), to compare;
// table: only `dump --table` (each record converted to a Document, four
// columns, box form); all (the default): json, ejson, table, and the export
// the way it ran before events, through a Document per record, to compare.
// With an output directory, also writes the texts there (export.json,
// table.txt, and the Extended JSON texts as ejson-<mode>.json and
// ejson-<mode>.jsonl) so that two builds can be compared byte for byte.
#include <bson/bson.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/bson_events.h"
#include "db/document_from_bson.h"
#include "db/extended_json.h"
#include "render/document_table.h"
#include "render/json_writer.h"
#include "render/render_documents.h"
#include "render/table_style.h"

namespace {

// A small deterministic generator, so that every build sees the same bytes.
class Random {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  bool Chance(double p) { return Next() < p * 4294967296.0; }

 private:
  std::uint64_t state_ = 1;
};

std::string Mac(Random& rng) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", rng.Below(256), rng.Below(256),
                rng.Below(256), rng.Below(256), rng.Below(256), rng.Below(256));
  return text;
}

void AppendOid(bson_t* doc, const char* key, std::uint32_t seconds, Random& rng) {
  std::uint8_t bytes[12] = {
      static_cast<std::uint8_t>(seconds >> 24), static_cast<std::uint8_t>(seconds >> 16),
      static_cast<std::uint8_t>(seconds >> 8), static_cast<std::uint8_t>(seconds)};
  for (int i = 4; i < 12; ++i) bytes[i] = static_cast<std::uint8_t>(rng.Below(256));
  bson_oid_t oid;
  bson_oid_init_from_data(&oid, bytes);
  BSON_APPEND_OID(doc, key, &oid);
}

void AppendText(bson_t* doc, const char* key, const std::string& text) {
  bson_append_utf8(doc, key, -1, text.data(), static_cast<int>(text.size()));
}

// One client record, field for field as dataset.client_record makes them.
void AppendClient(std::string& out, std::uint32_t i, Random& rng) {
  static const char* const kVendors[] = {"Apple",           "Espressif Inc.",
                                         "Intel Corporate", "Samsung Electronics Co.,Ltd",
                                         "Sonos, Inc.",     "Ubiquiti Inc"};
  static const char* const kRooms[] = {"kitchen", "office", "garage", "hall", "Küche", "会議室"};
  static const char* const kKinds[] = {"tv", "phone", "plug", "cam", "laptop", "speaker"};
  bson_t doc;
  bson_init(&doc);
  const std::uint32_t firstSeen = 1650000000 + rng.Below(10000000);
  AppendOid(&doc, "_id", firstSeen, rng);
  AppendText(&doc, "mac", Mac(rng));
  AppendOid(&doc, "site_id", 1595813180, rng);
  AppendText(&doc, "oui", kVendors[rng.Below(6)]);
  BSON_APPEND_BOOL(&doc, "is_guest", rng.Chance(0.1));
  BSON_APPEND_INT32(&doc, "first_seen", static_cast<std::int32_t>(firstSeen));
  BSON_APPEND_INT64(&doc, "last_seen", firstSeen + rng.Below(10000000));
  BSON_APPEND_BOOL(&doc, "is_wired", rng.Chance(0.4));
  if (rng.Chance(0.7)) {
    AppendText(
        &doc, "name",
        std::string(kRooms[rng.Below(6)]) + " " + kKinds[rng.Below(6)] + " " + std::to_string(i));
  }
  char text[32];
  std::snprintf(text, sizeof text, "host-%06u", i);
  AppendText(&doc, "hostname", text);
  BSON_APPEND_BOOL(&doc, "noted", rng.Chance(0.5));
  AppendOid(&doc, "usergroup_id", 1595813180, rng);
  AppendOid(&doc, "network_id", 1595813180, rng);
  std::snprintf(text, sizeof text, "10.%u.%u.%u", i / 65536 % 256, i / 256 % 256, i % 256);
  AppendText(&doc, "ip", text);
  bson_t fingerprint;
  BSON_APPEND_DOCUMENT_BEGIN(&doc, "fingerprint", &fingerprint);
  BSON_APPEND_INT32(&fingerprint, "dev_cat", static_cast<std::int32_t>(rng.Below(50)));
  BSON_APPEND_INT32(&fingerprint, "dev_family", static_cast<std::int32_t>(rng.Below(20)));
  BSON_APPEND_INT32(&fingerprint, "dev_vendor", static_cast<std::int32_t>(rng.Below(500)));
  BSON_APPEND_INT32(&fingerprint, "os_name", static_cast<std::int32_t>(rng.Below(30)));
  BSON_APPEND_INT32(&fingerprint, "computed_engine", 1);
  bson_append_document_end(&doc, &fingerprint);
  BSON_APPEND_INT64(&doc, "tx_bytes", (std::int64_t{rng.Next()} << 8) % 1000000000000);
  BSON_APPEND_INT64(&doc, "rx_bytes", (std::int64_t{rng.Next()} << 8) % 1000000000000);
  BSON_APPEND_INT32(&doc, "uptime", static_cast<std::int32_t>(rng.Below(1000000)));
  BSON_APPEND_DOUBLE(&doc, "satisfaction", rng.Below(10001) / 100.0);
  if (rng.Chance(0.3)) {
    BSON_APPEND_BOOL(&doc, "use_fixedip", true);
    std::snprintf(text, sizeof text, "192.168.%u.%u", i / 250 % 256, i % 250 + 2);
    AppendText(&doc, "fixed_ip", text);
  }
  out.append(reinterpret_cast<const char*>(bson_get_data(&doc)), doc.len);
  bson_destroy(&doc);
}

// The records back to back, as a reply batch holds them.
struct Batch {
  std::string bytes;
  std::vector<std::size_t> starts;
};

Batch MakeBatch(std::size_t count) {
  Batch batch;
  Random rng;
  for (std::size_t i = 0; i < count; ++i) {
    batch.starts.push_back(batch.bytes.size());
    AppendClient(batch.bytes, static_cast<std::uint32_t>(i), rng);
  }
  return batch;
}

// Hands each record to take as the cursor would: a bson_t over the batch.
template <class Take>
void ForEachRecord(const Batch& batch, Take take) {
  for (std::size_t i = 0; i < batch.starts.size(); ++i) {
    const std::size_t end = i + 1 < batch.starts.size() ? batch.starts[i + 1] : batch.bytes.size();
    bson_t record;
    bson_init_static(&record, reinterpret_cast<const std::uint8_t*>(&batch.bytes[batch.starts[i]]),
                     end - batch.starts[i]);
    take(record);
  }
}

render::Document Convert(db::BsonConverter& converter, const bson_t& record) {
  Result<render::Document> document = converter.Convert(record);
  if (!document.ok()) {
    std::fprintf(stderr, "conversion failed: %s\n", document.status().message().c_str());
    std::exit(1);
  }
  return std::move(document).value();
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Best of a few runs, so that a busy shared machine disturbs less.
void Measure(const char* name, std::size_t count, const std::function<void()>& step) {
  double bestWall = 1e9, bestCpu = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    bestWall = std::min(bestWall, wall.count());
    bestCpu = std::min(bestCpu, CpuSeconds() - cpuStart);
  }
  const auto n = static_cast<double>(count);
  std::printf("%-26s %10.0f docs/s  %6.2f CPU us/doc\n", name, n / bestWall, bestCpu * 1e6 / n);
}

void WriteFile(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::string steps = argc > 2 ? argv[2] : "all";
  const std::string outputDir = argc > 3 ? argv[3] : "";
  const Batch batch = MakeBatch(count);
  std::printf("%zu records, %.1f MB of BSON\n", count,
              static_cast<double>(batch.bytes.size()) / 1e6);

  // The JSON export as `dump` runs it: each record told as events straight
  // to the writer.
  std::string json;
  // The text is kept only to be written out: growing it costs page faults
  // that `dump` does not pay.
  const auto keep = [&json, &outputDir](std::string_view block) {
    if (!outputDir.empty()) json.append(block);
    return Status::Ok();
  };
  if (steps != "table") {
    Measure("JSON export from events", count, [&] {
      json.clear();
      render::JsonArrayWriter writer(keep);
      ForEachRecord(batch, [&](const bson_t& record) {
        const Status added = writer.AddEvents(
            [&record](render::ValueEvents& events) { return db::EmitBsonEvents(record, events); });
        if (!added.ok()) {
          std::fprintf(stderr, "export failed: %s\n", added.message().c_str());
          std::exit(1);
        }
      });
      (void)writer.Finish();
    });
  }
  // The export as it ran before: convert to a Document, write, drop.
  if (steps == "all") {
    Measure("convert + JSON export", count, [&] {
      render::JsonArrayWriter writer([](std::string_view) { return Status::Ok(); });
      db::BsonConverter converter;
      ForEachRecord(batch, [&](const bson_t& record) {
        render::Document document = Convert(converter, record);
        (void)writer.Add(document);
        converter.Release(document);
      });
      (void)writer.Finish();
    });
  }
  if (steps == "json" || steps == "ejson") {
    if (!outputDir.empty()) WriteFile(outputDir + "/export.json", json);
  }
  // `dump --ejson`: each record's bytes straight to the writer.
  if (steps == "ejson" || steps == "all") {
    for (const bool lines : {false, true}) {
      for (const auto mode : {db::ExtendedJsonMode::Canonical, db::ExtendedJsonMode::Relaxed}) {
        const std::string name =
            std::string(mode == db::ExtendedJsonMode::Relaxed ? "ejson relaxed"
                                                              : "ejson canonical") +
            (lines ? " lines" : "");
        std::string text;
        Measure(name.c_str(), count, [&] {
          text.clear();
          db::ExtendedJsonWriter writer(
              [&text, &outputDir](std::string_view block) {
                if (!outputDir.empty()) text.append(block);
                return Status::Ok();
              },
              mode, lines, false);
          ForEachRecord(batch, [&](const bson_t& record) {
            const Status added = writer.Add(bson_get_data(&record), record.len);
            if (!added.ok()) {
              std::fprintf(stderr, "Extended JSON failed: %s\n", added.message().c_str());
              std::exit(1);
            }
          });
          (void)writer.Finish();
        });
        if (!outputDir.empty()) {
          WriteFile(outputDir + "/ejson-" +
                        (mode == db::ExtendedJsonMode::Relaxed ? "relaxed" : "canonical") +
                        (lines ? ".jsonl" : ".json"),
                    text);
        }
      }
    }
  }
  if (steps == "json" || steps == "ejson") return 0;

  // `dump --table` as cmd/table_result.cpp runs it: each document becomes a
  // row as it arrives (and is dropped), then the table is drawn.
  const std::vector<std::string> fields = {"name", "hostname", "mac", "fixed_ip"};
  std::string table;
  Measure("convert + box table", count, [&] {
    table.clear();
    render::DocumentTable rows(fields, false, false, 16 << 20);
    db::BsonConverter converter;
    ForEachRecord(batch, [&](const bson_t& record) {
      render::Document document = Convert(converter, record);
      (void)rows.AddRow(document);
      converter.Release(document);
    });
    (void)render::WriteDocumentTable(rows, render::RenderMode::Table,
                                     render::TableStyleSpecFor(render::TableStyle::Default), false,
                                     [&table](std::string_view block) {
                                       table.append(block);
                                       return Status::Ok();
                                     });
  });

  if (!outputDir.empty()) {
    WriteFile(outputDir + "/export.json", json);
    WriteFile(outputDir + "/table.txt", table);
  }
  return 0;
}
