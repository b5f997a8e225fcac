#include "console/CHistoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include "console/CSafeOutputFile.h"

#ifdef ELORATE_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

const char* const FirstLine = "_HiStOrY_V2_";

// The lines of the file, or none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& name) {
  std::vector<std::string> vLine;
  std::ifstream file(name, std::ios::binary);
  for (std::string line; std::getline(file, line);) vLine.push_back(line);
  return vLine;
}

}  // namespace

std::string CHistoryFile::Encode(const std::string& line) {
  std::string encoded;
  for (unsigned char c : line) {
    if (c > ' ' && c != 0x7f && c != '\\') {
      encoded += char(c);
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      encoded += octal;
    }
  }
  return encoded;
}

void CHistoryFile::Load(std::ostream& warnings) {
  fSaves = false;
#ifdef ELORATE_HAVE_LIBEDIT
  if (sName.empty()) return;
  // O_NONBLOCK: a named pipe must not hold the program up.
  int fd = open(sName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    fSaves = true;
    return;
  }
  struct stat st = {};
  bool opened = fd >= 0 && fstat(fd, &st) == 0;
  if (fd >= 0) close(fd);
  if (opened && S_ISCHR(st.st_mode)) return;
  // libedit takes any start of its first line for all of it: the line is
  // checked here in full.
  std::vector<std::string> vLine;
  if (opened && S_ISREG(st.st_mode)) vLine = ReadLines(sName);
  bool loaded = opened && S_ISREG(st.st_mode) &&
                (st.st_size == 0 || (!vLine.empty() && vLine[0] == FirstLine &&
                                     read_history(sName.c_str()) == 0));
  if (!loaded) {
    warnings << "Warning: cannot read the history file " << sName
             << "; history is kept for this session only\n";
    warnings.flush();
    return;
  }
  LinesInFile = std::max(0, int(vLine.size()) - 1);
  fSaves = true;
#else
  (void)warnings;
#endif
}

void CHistoryFile::Add(const std::string& line) {
#ifdef ELORATE_HAVE_LIBEDIT
  add_history(line.c_str());
  if (fSaves && Append(line) && ++LinesInFile > 2 * LinesKept) CutWhenTooLong();
#else
  (void)line;
#endif
}

// One write with O_APPEND, so that the lines of sessions side by side do
// not mix. A new file is private from the start; an empty one gets the
// first line with the line.
bool CHistoryFile::Append(const std::string& line) {
  int fd = open(sName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  std::string text = Encode(line) + "\n";
  if (ok && st.st_size == 0) text = std::string(FirstLine) + "\n" + text;
  ok = ok && WriteAll(fd, text.data(), text.size());
  return close(fd) == 0 && ok;
}

// The file holds the lines of every session: it is read again to count
// them, and cut only when it is still a history file.
void CHistoryFile::CutWhenTooLong() {
  std::vector<std::string> vLine = ReadLines(sName);
  LinesInFile = int(vLine.size()) - 1;
  if (vLine.empty() || vLine[0] != FirstLine || LinesInFile <= 2 * LinesKept)
    return;
  CSafeOutputFile file;
  if (!file.Open(sName)) return;
  std::ostream& out = file.Stream();
  out << vLine[0] << "\n";
  for (std::size_t i = vLine.size() - LinesKept; i < vLine.size(); i++)
    out << vLine[i] << "\n";
  if (file.Commit()) LinesInFile = LinesKept;
}
