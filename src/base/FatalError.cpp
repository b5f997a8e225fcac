#include "base/FatalError.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {
// The report names the source file without its directory, so that it does
// not depend on where the program was built.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}
}  // namespace

void FatalError(const char* condition, const char* file, int line) {
  std::cout << "\nFatal error: " << condition << "\nFile: " << BaseName(file)
            << "\nLine: " << line << "\n";
  std::cout.flush();
  std::exit(1);
}
