// Command lines typed at a terminal, read with line editing and a history
// (arrow keys, Ctrl-R) when the program is built with libedit.
#ifndef ELORATE_CLINEEDITOR_H
#define ELORATE_CLINEEDITOR_H

#include <istream>
#include <streambuf>
#include <string>

#include "console/CHistoryFile.h"

// A stream buffer that reads one edited line at a time and gives it with a
// newline, so the command engine reads it exactly as a line of a file (the
// engine's own line rules, such as the 1024-character split, apply). The
// prompt cannot be written by the engine (the editor redraws the line), so
// the engine hands it over with SetPrompt before each line.
class CLineEditor : public std::streambuf {
 public:
  // historyFile: where the history is loaded from and each line appended
  // to (see CHistoryFile); empty for no saved history.
  explicit CLineEditor(const std::string& historyFile);
  CLineEditor(const CLineEditor&) = delete;
  CLineEditor& operator=(const CLineEditor&) = delete;

  // The prompt of the next line read (used once; a line read without a new
  // prompt shows none).
  void SetPrompt(const std::string& prompt) { sPrompt = prompt; }

  // True when built with libedit. Without it the lines are read from
  // standard input without editing, the prompt written to standard output.
  static bool IsAvailable();
  // True when standard input and standard output are both terminals.
  static bool StandardStreamsAreTerminals();
  // $HOME/.elorate_history, or empty when HOME is unset or empty.
  static std::string HistoryFileFromEnvironment();

 protected:
  int_type underflow() override;

 private:
  CHistoryFile history;
  std::string sPrompt;
  std::string sLine;
  std::string sPreviousLine;

  bool ReadLine();
  void Remember(const std::string& line);
};

// The istream over a line editor.
class CLineEditorStream : public std::istream {
 public:
  explicit CLineEditorStream(const std::string& historyFile);
  CLineEditor& Editor() { return editor; }

 private:
  CLineEditor editor;
};

#endif
