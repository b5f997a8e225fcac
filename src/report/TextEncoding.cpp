#include "report/TextEncoding.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence that starts at bytes[i], or 0
// when there is none (a stray continuation byte, a truncated sequence, an
// overlong form, a surrogate or a code point above U+10FFFF).
size_t Utf8SequenceLength(const std::string& bytes, size_t i) {
  const auto byte = [&](size_t k) { return uint8_t(bytes[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; k++)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string Utf8FromBytes(const std::string& bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(bytes, i);
    if (length > 0) {
      utf8.append(bytes, i, length);
      i += length;
    } else {
      const uint8_t latin1 = uint8_t(bytes[i++]);
      utf8 += char(0xC0 | (latin1 >> 6));
      utf8 += char(0x80 | (latin1 & 0x3F));
    }
  }
  return utf8;
}

std::string JsonQuoted(const std::string& bytes) {
  std::string json = "\"";
  for (const char c : Utf8FromBytes(bytes)) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (uint8_t(c) < 0x20 || c == '<') {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
          json += escape;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}
