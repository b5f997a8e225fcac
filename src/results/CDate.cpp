#include "results/CDate.h"

#include <cstring>
#include <ctime>

namespace {
// The decimal number at the start of the first `width` characters of
// text (leading blanks and a sign allowed, as in formatted reading), or 0
// when those characters hold none.
int ReadField(const char* text, int width) {
  int i = 0;
  while (i < width && (text[i] == ' ' || text[i] == '\t')) i++;
  bool negative = false;
  if (i < width && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int value = 0;
  for (; i < width && text[i] >= '0' && text[i] <= '9'; i++)
    value = 10 * value + (text[i] - '0');
  return negative ? -value : value;
}
}  // namespace

CDate::CDate(const char* text) {
  std::size_t length = std::strlen(text);
  Year = ReadField(text, int(length < 4 ? length : 4));
  if (length > 5) Month = ReadField(text + 5, int(length < 7 ? length - 5 : 2));
  if (length > 8) Day = ReadField(text + 8, int(length < 10 ? length - 8 : 2));
}

CDate CDate::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return CDate();
  return CDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

CDate CTodayCache::Get() {
  long long now = static_cast<long long>(std::time(nullptr));
  if (now != CachedSecond) {
    CachedDate = CDate::Today();
    CachedSecond = now;
  }
  return CachedDate;
}
