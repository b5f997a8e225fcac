// Reads a command's parameters from its text, one blank-separated word at a
// time, and checks settings against their accepted ranges.
//
// A number must be a number in full: "abc", "1x", "2.5" where an integer is
// expected, "nan", "inf" and hexadecimal forms are refused, and so is a value
// the type cannot hold. A missing word keeps the default and is no error.
// The first refusal is kept as an error line for the command to report; every
// later read then does nothing and fails too, so a command may read all its
// parameters and test Failed() once.
#ifndef ELORATE_CPARAMETERREADER_H
#define ELORATE_CPARAMETERREADER_H

#include <string>
#include <vector>

class CParameterReader {
 public:
  explicit CParameterReader(const char* parameters);

  // Each reads the next word into value; value is left as it was when the
  // word is missing (success) or refused (failure).
  bool ReadInt(const char* parameterName, int& value);
  bool ReadUnsigned(const char* parameterName, unsigned& value);
  bool ReadDouble(const char* parameterName, double& value);
  bool ReadFloat(const char* parameterName, float& value);
  // Any word (a file name, say); missing: left as it was.
  bool ReadWord(std::string& word);
  // A player: a number, read as ReadInt reads it (checking its range is the
  // command's), or a name in double quotes, "" standing for a quote inside
  // it, which becomes the number of the first of names that equals it. A
  // name that matches none is refused with the closest names suggested.
  bool ReadPlayer(const char* parameterName,
                  const std::vector<std::string>& names, int& value);
  // A name in double quotes as ReadPlayer reads it, or else the rest of the
  // text (blanks included) as Rest() gives it; false after a refusal.
  bool ReadName(const char* parameterName, std::string& name);

  // True when no word is left to read.
  bool AtEnd() const;
  // The text after the last word read, from its first non-blank character
  // to the end, inner and trailing blanks included (for names with spaces).
  const char* Rest() const;

  bool Failed() const { return !sError.empty(); }
  // The refusal as one line ending in a newline, "Error: ..."; empty while
  // nothing failed.
  const std::string& GetError() const { return sError; }

 private:
  const char* pNext;  // where the next word is searched from
  std::string sError;

  // The next word and its length; false (nothing consumed) at the end of the
  // text or after a failure.
  bool NextWord(std::string& word);
  // At an opening quote: the quoted text up to its closing quote, which
  // must end the word; false without a quote there, or after a refusal.
  bool NextQuoted(const char* parameterName, std::string& text);
  bool Refuse(const std::string& word, const char* problem,
              const char* parameterName);
  // A floating-point word converted by convert (strtod, strtof) in full.
  template <class T>
  bool ReadReal(const char* parameterName, T& value,
                T (*convert)(const char*, char**));
};

// The accepted values of a setting. A bound may be infinite (no bound). The
// hint is added to the message when the refused value lies in
// [hintMin, hintMax]: it says what the user probably meant.
struct CParameterRange {
  const char* name;
  double min;
  bool minInclusive;
  double max;
  bool maxInclusive;
  const char* hint;  // nullptr: none
  double hintMin;
  double hintMax;
};

bool IsInRange(const CParameterRange& range, double value);
// Empty when the value is accepted; otherwise the error line, for example
// "Error: confidence must be strictly between 0 and 1; a fraction is
// expected, e.g. 0.95\n".
std::string RangeError(const CParameterRange& range, double value);
// The entry of that name in a table ended by an entry whose name is null;
// nullptr when none.
const CParameterRange* FindParameterRange(const CParameterRange* table,
                                          const char* name);

#endif
