#include "console/CLineEditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/Interrupt.h"

#ifdef ELORATE_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

// Lines kept in the history (and in its file).
const int HistorySize = 1000;

}  // namespace

CLineEditor::CLineEditor(const std::string& historyFile)
    : sHistoryFile(historyFile) {
#ifdef ELORATE_HAVE_LIBEDIT
  using_history();
  stifle_history(HistorySize);
  if (!sHistoryFile.empty()) read_history(sHistoryFile.c_str());
#endif
  setg(nullptr, nullptr, nullptr);
}

bool CLineEditor::IsAvailable() {
#ifdef ELORATE_HAVE_LIBEDIT
  return true;
#else
  return false;
#endif
}

bool CLineEditor::StandardStreamsAreTerminals() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

std::string CLineEditor::HistoryFileFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0) return "";
  return std::string(home) + "/.elorate_history";
}

// A line goes into the history unless it is empty or repeats the one
// before; the file is saved at once, so nothing is lost when the program is
// ended by a signal. Only its owner may read it: the lines name files.
void CLineEditor::Remember(const std::string& line) {
  if (line.empty() || line == sPreviousLine) return;
  sPreviousLine = line;
#ifdef ELORATE_HAVE_LIBEDIT
  add_history(line.c_str());
  if (sHistoryFile.empty()) return;
  // A new file is made private before the first line is written into it.
  const int fd = open(sHistoryFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
  if (fd >= 0) close(fd);
  if (write_history(sHistoryFile.c_str()) == 0)
    chmod(sHistoryFile.c_str(), S_IRUSR | S_IWUSR);
#endif
}

// Reads one line into sLine, with its newline; false at the end of input.
// Ctrl-C at the prompt drops the line being typed and shows the prompt
// again on a fresh line: libedit ends the read when the signal comes, and
// the handler has noted the interruption (see base/Interrupt.h). Reading
// the terminal again ends any interruption of the command before.
bool CLineEditor::ReadLine() {
  std::string prompt;
  prompt.swap(sPrompt);
#ifdef ELORATE_HAVE_LIBEDIT
  char* line;
  for (;;) {
    ClearInterrupt();
    SetReadingLine(true);
    line = readline(prompt.c_str());
    SetReadingLine(false);
    if (!InterruptPending()) break;
    std::free(line);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (line == nullptr) {
    // End of input (Ctrl-D): end the prompt's line.
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return false;
  }
  sLine = line;
  std::free(line);
#else
  std::cout << prompt << std::flush;
  if (!std::getline(std::cin, sLine)) return false;
#endif
  Remember(sLine);
  sLine += "\n";
  return true;
}

CLineEditor::int_type CLineEditor::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!ReadLine()) return traits_type::eof();
  setg(&sLine[0], &sLine[0], &sLine[0] + sLine.size());
  return traits_type::to_int_type(*gptr());
}

CLineEditorStream::CLineEditorStream(const std::string& historyFile)
    : std::istream(nullptr), editor(historyFile) {
  rdbuf(&editor);
}
