# Each fuzz target and the libraries it links (joined by "+"): built with
# libFuzzer by tests/fuzz/CMakeLists.txt (clang, by hand through
# tests/fuzz/run), and with a corpus replay of its own by the test build
# (tests/CMakeLists.txt).
set(fuzz_targets
  dotenv:lanscry_config
  command_line:lanscry_cmd
  endpoint:lanscry_ssh
  ip_sort:lanscry_db
  bson_json:lanscry_db+lanscry_render
  extended_json:lanscry_db
  query_document:lanscry_db
  render:lanscry_render
  inert:lanscry_render
  wire_reply:lanscry_db+lanscry_wire)
