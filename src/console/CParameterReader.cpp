/*
 * Takes a command's text apart from left to right and checks numbers against ranges. One cursor,
 * pNext, moves past a word or quoted name as it is taken, so reads must come in the order the
 * parameters are written. The number readers share one path: NextWord cuts out the word, a C
 * library conversion must use it up entirely, and only then is the caller's variable set. A
 * refusal stores an error line, whose presence blocks later reads. The range functions at the end
 * keep no state and work on entries the caller supplies.
 */
#include "console/CParameterReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "results/NameSuggestions.h"

namespace {

// The cast is needed because isspace is undefined for negative values, which a plain char above
// 0x7f may have.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

const char* SkipBlanks(const char* p) {
  while (*p && IsBlank(*p)) p++;
  return p;
}

// Decimal digits, signs, point and exponent only: this keeps out what the C
// library would take beyond plain decimal numbers (inf, nan, hexadecimal).
bool HasOnlyDecimalCharacters(const std::string& word) {
  return word.find_first_not_of("0123456789+-.eE") == std::string::npos;
}

// Whole numbers in full (1000000, not 1e+06), others in the shortest text
// that reads back as the same double (0.95).
std::string FormatNumber(double x) {
  char buffer[32];
  // Infinity equals its own floor but fails the 1e15 test, so it goes to the loop below, which
  // ends at its first pass.
  if (x == std::floor(x) && std::fabs(x) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", x);
    return buffer;
  }
  // For 0.95, one digit does not read back as the same double but two do, giving "0.95". Seventeen
  // digits are enough for any finite double, so the last pass is exact.
  for (int precision = 1; precision <= 17; precision++) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, x);
    if (std::strtod(buffer, nullptr) == x) break;
  }
  return buffer;
}

std::string BoundsText(const CParameterRange& r) {
  const bool hasMin = std::isfinite(r.min), hasMax = std::isfinite(r.max);
  const std::string min = FormatNumber(r.min), max = FormatNumber(r.max);
  if (hasMin && hasMax) {
    if (r.minInclusive && r.maxInclusive)
      return "between " + min + " and " + max;
    if (!r.minInclusive && !r.maxInclusive)
      return "strictly between " + min + " and " + max;
    // Exactly one bound is inclusive here: 0 excluded and 1 included gives "above 0 and at most
    // 1".
    return (r.minInclusive ? "at least " : "above ") + min + " and " +
           (r.maxInclusive ? "at most " : "below ") + max;
  }
  if (hasMin) return (r.minInclusive ? "at least " : "above ") + min;
  if (hasMax) return (r.maxInclusive ? "at most " : "below ") + max;
  return "a number";
}

}  // namespace

// Only the pointer is kept, so the text must outlive the reader.
CParameterReader::CParameterReader(const char* parameters)
    : pNext(parameters) {}

bool CParameterReader::NextWord(std::string& word) {
  if (Failed()) return false;
  const char* start = SkipBlanks(pNext);
  const char* end = start;
  while (*end && !IsBlank(*end)) end++;
  // Blanks were skipped, so an empty word means the end of the text; word and pNext are still
  // unchanged.
  if (end == start) return false;
  word.assign(start, end);
  pNext = end;
  return true;
}

// Returns false so that a reader can refuse and return in one statement. The text set here is
// never empty, which is what makes Failed() true from then on.
bool CParameterReader::Refuse(const std::string& word, const char* problem,
                              const char* parameterName) {
  sError = "Error: \"" + word + "\" is " + problem + " (parameter " +
           parameterName + ")\n";
  return false;
}

bool CParameterReader::ReadInt(const char* parameterName, int& value) {
  if (Failed()) return false;
  std::string word;
  // Failure was ruled out above, so false from NextWord can only mean that the word is missing,
  // and the default stands.
  if (!NextWord(word)) return true;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long x = std::strtol(word.c_str(), &end, 10);
  // For "2.5" the conversion stops at the point, so *end is not the terminator and the word is
  // refused.
  if (end == word.c_str() || *end)
    return Refuse(word, "not an integer", parameterName);
  // ERANGE covers values too large for long; the comparisons cover a long that is wider than int.
  if (errno == ERANGE || x < INT_MIN || x > INT_MAX)
    return Refuse(word, "out of range", parameterName);
  value = int(x);
  return true;
}

bool CParameterReader::ReadUnsigned(const char* parameterName,
                                    unsigned& value) {
  if (Failed()) return false;
  std::string word;
  if (!NextWord(word)) return true;
  char* end = nullptr;
  errno = 0;
  // strtoul would take "-1" as the largest value.
  const unsigned long long x =
      word[0] == '-' ? 0 : std::strtoull(word.c_str(), &end, 10);
  // The minus test must come first: end is still null in that case and must not be dereferenced.
  // "-0" is refused as well.
  if (word[0] == '-' || end == word.c_str() || *end)
    return Refuse(word, "not a non-negative integer", parameterName);
  if (errno == ERANGE || x > UINT_MAX)
    return Refuse(word, "out of range", parameterName);
  value = unsigned(x);
  return true;
}

// The conversion function must match T so that overflow is judged for the right type: "1e39" is
// infinite through strtof, and so out of range, but a normal number through strtod.
template <class T>
bool CParameterReader::ReadReal(const char* parameterName, T& value,
                                T (*convert)(const char*, char**)) {
  if (Failed()) return false;
  std::string word;
  if (!NextWord(word)) return true;
  char* end = nullptr;
  const T x = convert(word.c_str(), &end);
  // The character test alone is not enough: "1-2" passes it but leaves "-2" unconverted, and "e"
  // converts nothing.
  if (!HasOnlyDecimalCharacters(word) || end == word.c_str() || *end)
    return Refuse(word, "not a number", parameterName);
  // Too small a number reads as 0 or a subnormal; too large is refused.
  if (!std::isfinite(x)) return Refuse(word, "out of range", parameterName);
  value = x;
  return true;
}

bool CParameterReader::ReadDouble(const char* parameterName, double& value) {
  return ReadReal<double>(parameterName, value, std::strtod);
}

bool CParameterReader::ReadFloat(const char* parameterName, float& value) {
  return ReadReal<float>(parameterName, value, std::strtof);
}

bool CParameterReader::ReadWord(std::string& word) {
  if (Failed()) return false;
  NextWord(word);
  return true;
}

// False has two meanings that callers tell apart with Failed(): no opening quote, with nothing
// consumed, or a refusal.
bool CParameterReader::NextQuoted(const char* parameterName,
                                  std::string& text) {
  const char* start = SkipBlanks(pNext);
  if (Failed() || *start != '"') return false;
  text.clear();
  for (const char* p = start + 1; *p; p++) {
    if (*p != '"') {
      text += *p;
      continue;
    }
    // A doubled quote stands for one, so "a""b" in the text gives a"b. The extra step skips the
    // second quote, which would otherwise be taken as the closing one.
    if (p[1] == '"') {
      text += '"';
      p++;
      continue;
    }
    // The message quotes the text up to and including the first character after the closing quote.
    if (p[1] && !IsBlank(p[1]))
      return Refuse(std::string(start, p + 2),
                    "a name with text after its "
                    "closing quote",
                    parameterName);
    pNext = p + 1;
    return true;
  }
  return Refuse(start, "a name without its closing quote", parameterName);
}

bool CParameterReader::ReadPlayer(const char* parameterName,
                                  const std::vector<std::string>& names,
                                  int& value) {
  std::string name;
  // Without an opening quote the word is read as an integer; after a refused quoted name it is not
  // tried again.
  if (!NextQuoted(parameterName, name))
    return !Failed() && ReadInt(parameterName, value);
  for (size_t i = 0; i < names.size() && i <= size_t(INT_MAX); i++)
    if (names[i] == name) {
      value = int(i);
      return true;
    }
  sError = "Error: unknown player \"" + name + "\"";
  const std::string suggestions = FormatSuggestions(SuggestNames(name, names));
  if (!suggestions.empty()) sError += "; " + suggestions;
  sError += "\n";
  return false;
}

bool CParameterReader::ReadName(const char* parameterName, std::string& name) {
  if (NextQuoted(parameterName, name)) return true;
  if (Failed()) return false;
  name = Rest();
  // Rest() still starts from the old pNext here, so the sum is the end of the text and AtEnd()
  // becomes true.
  pNext = Rest() + name.size();
  return true;
}

bool CParameterReader::AtEnd() const { return !*SkipBlanks(pNext); }

// Points into the caller's text, not to a copy.
const char* CParameterReader::Rest() const { return SkipBlanks(pNext); }

bool IsInRange(const CParameterRange& r, double value) {
  // Comparisons with NaN are false, so without this line NaN would pass both bound tests.
  if (std::isnan(value)) return false;
  if (r.minInclusive ? value < r.min : value <= r.min) return false;
  if (r.maxInclusive ? value > r.max : value >= r.max) return false;
  return true;
}

std::string RangeError(const CParameterRange& r, double value) {
  if (IsInRange(r, value)) return "";
  std::string message =
      std::string("Error: ") + r.name + " must be " + BoundsText(r);
  // With a hint range of 1 to 100, a refused 95 gets the hint and a refused 150 does not; NaN
  // never does.
  if (r.hint && value >= r.hintMin && value <= r.hintMax)
    message += std::string("; ") + r.hint;
  return message + "\n";
}

// Names must match exactly, case included. The loop stops only at a match or at the entry with a
// null name, so a table must have one.
const CParameterRange* FindParameterRange(const CParameterRange* table,
                                          const char* name) {
  for (; table->name; table++)
    if (std::strcmp(table->name, name) == 0) return table;
  return nullptr;
}
