/*
 * Splits a count of hundredths into two-digit, zero-padded fields by division and remainder:
 * 366150 comes out as 01:01:01,50.
 */
#include "console/CTime.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const CTime& t) {
  long h = t.GetHundredths();
  // Each insertion resets the width, so the caller's width and fill are saved here and put back at
  // the end.
  std::streamsize width = out.width();
  char fill = out.fill('0');
  out.width(2);
  out << h / 360000 << ':';
  out.width(2);
  out << (h / 6000) % 60 << ':';
  out.width(2);
  out << (h / 100) % 60 << ',';
  out.width(2);
  out << h % 100;
  out.fill(fill);
  out.width(width);
  return out;
}
