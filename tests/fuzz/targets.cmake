# Each fuzz target and the libraries it links (joined by "+"): built with
# libFuzzer by tests/fuzz/CMakeLists.txt (clang, by hand through
# tests/fuzz/run), and into the one program that replays every target's
# corpus in the test build (fuzz_replay, tests/CMakeLists.txt), which links
# the libraries of every target.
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
