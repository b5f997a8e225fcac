// The file that keeps the lines typed in the line editor from one session
// to the next (~/.elorate_history), in libedit's history format: a first
// line "_HiStOrY_V2_", then one line each, its blanks, control characters
// and backslashes written as \ooo.
//
// Each line typed is appended to the file at once, so that sessions running
// side by side all keep their lines and nothing is lost when the program is
// ended by a signal. A file that grew past twice the lines kept is cut to
// the last ones through a temporary file and a rename. A file that cannot
// be loaded (no permission, not a history file) is never written: the
// history is then kept for the session only.
#ifndef ELORATE_CONSOLE_CHISTORYFILE_H
#define ELORATE_CONSOLE_CHISTORYFILE_H

#include <ostream>
#include <string>

class CHistoryFile {
 public:
  // Lines loaded from the file, and kept when it is cut.
  static const int LinesKept = 1000;

  // fileName: empty for no file.
  explicit CHistoryFile(const std::string& fileName) : sName(fileName) {}

  // Loads the file into the line editor's history. A missing or empty file
  // is fine (it is made, private, at the first line). A character device
  // (/dev/null) keeps no history, on purpose. A file that cannot be loaded
  // is left alone, with a warning on warnings.
  void Load(std::ostream& warnings);
  // Puts the line into the line editor's history and appends it to the
  // file.
  void Add(const std::string& line);
  // False when lines are kept for this session only.
  bool Saves() const { return fSaves; }

  // The line as it is written in the file.
  static std::string Encode(const std::string& line);

 private:
  bool Append(const std::string& line);
  void CutWhenTooLong();

  std::string sName;
  bool fSaves = false;
  int LinesInFile = 0;  // the lines below the first, as far as known
};

#endif
