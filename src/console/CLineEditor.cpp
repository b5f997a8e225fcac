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

// Standard output is flushed first: a warning about the history file comes
// after what the program wrote before.
CLineEditor::CLineEditor(const std::string& historyFile)
    : history(historyFile) {
#ifdef ELORATE_HAVE_LIBEDIT
  using_history();
  stifle_history(CHistoryFile::LinesKept);
#endif
  std::cout.flush();
  history.Load(std::cerr);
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
// before.
void CLineEditor::Remember(const std::string& line) {
  if (line.empty() || line == sPreviousLine) return;
  sPreviousLine = line;
  history.Add(line);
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
