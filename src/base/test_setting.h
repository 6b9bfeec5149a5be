// TestSetting: a limit of the program that tests change through the
// environment (LANSCRY_TEST_*), such as the memory budget of a result.
#pragma once

#include <cstdlib>

// The value of the environment variable name, read as a whole decimal
// number; fallback when it is unset, empty or not such a number.
inline unsigned long long TestSetting(const char* name, unsigned long long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return *end == '\0' ? value : fallback;
}
