// A source of PGN text that the tokenizer reads in blocks: a stream, a
// plain file, or a compressed file decoded while it is read.
#ifndef ELORATE_CPGNINPUT_H
#define ELORATE_CPGNINPUT_H

#include <cstddef>
#include <iosfwd>

class CPGNInput {
 public:
  virtual ~CPGNInput() = default;
  // Copies up to `room` bytes into buffer and returns how many; 0 only at
  // the end of the input (or after an error that ends it).
  virtual std::size_t Read(char* buffer, std::size_t room) = 0;
};

// The text of a standard stream.
class CStreamInput : public CPGNInput {
 public:
  explicit CStreamInput(std::istream& in) : Stream(in) {}
  std::size_t Read(char* buffer, std::size_t room) override;

 private:
  std::istream& Stream;
};

#endif
