/*
 * Reads a line character by character, so that the limit is tested before each one is stored.
 */
#include "results/TextLines.h"

LineRead ReadBoundedLine(std::istream& in, std::string& line,
                         std::size_t limit) {
  line.clear();
  bool readAny = false;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof())
      return readAny ? LineRead::Line : LineRead::End;
    readAny = true;
    if (c == '\n') return LineRead::Line;
    if (c == '\r' && in.peek() == '\n') {
      in.get();
      return LineRead::Line;
    }
    // Tested after the line ends, so exactly limit characters and a line end still make a Line.
    if (line.size() == limit) return LineRead::TooLong;
    line += char(c);
  }
}
