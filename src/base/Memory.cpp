/*
 * Asks the system for its physical memory and computes sizes in double.
 */
#include "base/Memory.h"

#include <unistd.h>

#include <iomanip>
#include <sstream>

double PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return double(pages) * double(pageSize);
}

double SquareMatrixBytes(int n) {
  // Widened before multiplying: for n = 50000 the result, 2e10, would overflow an int.
  return double(n) * double(n) * sizeof(double);
}

std::string Gigabytes(double bytes) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << bytes / 1e9 << " GB";
  return text.str();
}
