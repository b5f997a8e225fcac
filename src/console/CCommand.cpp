#include "console/CCommand.h"

#include <cstring>
#include <ostream>
#include <string>

namespace {
// The lines of a help entry after its first start under the descriptions.
const char szContinuation[] = "                   ";
}  // namespace

int FindWord(const char* word, const char* const* table) {
  for (int i = 0; table[i] != nullptr; i++)
    if (std::strcmp(word, table[i]) == 0) return i;
  return -1;
}

void WriteHelpTitle(std::ostream& out, const char* szTitle) {
  out << szTitle << "\n" << std::string(std::strlen(szTitle), '~') << "\n";
}

void WriteHelpEntry(std::ostream& out, const char* szEntry) {
  for (const char* p = szEntry; *p != 0; p++) {
    if (*p == '\n')
      out << "\n" << szContinuation;
    else
      out << *p;
  }
  out << "\n";
}
