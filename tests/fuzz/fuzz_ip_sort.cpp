// Fuzzes the address keys of the ordering. The input is a list of texts, one
// per line: each is parsed and compared with the C library's inet_pton, then
// all become the "ip" fields of documents (a line starting with "#" leaves
// the field out, one starting with "%" puts a number there) that are sorted
// and checked for order and stability.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/ip_sort.h"

namespace {

void Check(bool condition, const char* what, std::string_view input) {
  if (!condition) {
    std::fprintf(stderr, "ip_sort: %s for \"%.*s\"\n", what, static_cast<int>(input.size()),
                 input.data());
    std::abort();
  }
}

std::optional<db::Ip16> Reference(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  db::Ip16 address{};
  if (text.find(':') != std::string::npos) {
    if (inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::nullopt;
    return address;
  }
  address[10] = address[11] = 0xff;
  if (inet_pton(AF_INET, text.c_str(), address.data() + 12) != 1) return std::nullopt;
  return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  while (!input.empty() && texts.size() < 64) {
    size_t end = input.find('\n');
    texts.emplace_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }

  db::Documents documents;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    Check(db::ParseIp(text) == Reference(text), "parse differs from inet_pton", text);
    db::Document document = {{"order", static_cast<double>(i)}};
    if (!text.empty() && text[0] == '#') {
      // field absent
    } else if (!text.empty() && text[0] == '%') {
      document["ip"] = static_cast<double>(text.size());
    } else {
      document["ip"] = text;
    }
    std::string key = db::AddressKey(document, "ip");
    Check(key.empty() || key.size() == 16, "key size", text);
    documents.push_back(std::move(document));
  }

  db::SortByIp(documents, "ip");
  db::IpSort before("ip");
  for (size_t i = 1; i < documents.size(); ++i) {
    const db::Document& a = documents[i - 1];
    const db::Document& b = documents[i];
    Check(!before(b, a), "out of order",
          a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!before(a, b)) {
      Check(a["order"].get<double>() < b["order"].get<double>(), "equal keys lost their order",
            a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }
  return 0;
}
