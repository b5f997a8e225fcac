// Reading text files line by line with a bound on the length of a line, so
// that a file without line ends (or a binary file given by mistake) cannot
// make a line grow without limit.
#ifndef ELORATE_RESULTS_TEXTLINES_H
#define ELORATE_RESULTS_TEXTLINES_H

#include <cstddef>
#include <istream>
#include <string>

enum class LineRead {
  Line,     // a line was read into the string
  End,      // no line was left (end of input, or the stream had failed)
  TooLong,  // the line went on past the limit: the file should not be used
};

const std::size_t MaxTextLineLength = 64 * 1024;

// Reads one line into line: LF or CR LF ends it and is not stored, a lone
// CR is an ordinary character, and a last line without a line end counts.
// A line of more than limit characters stops the read with TooLong once
// limit characters are stored; the rest of the stream is not read.
LineRead ReadBoundedLine(std::istream& in, std::string& line,
                         std::size_t limit = MaxTextLineLength);

#endif
