// An output stream that accepts everything and keeps nothing, so that the
// fuzz targets run the real output code without filling a buffer.
#ifndef ELORATE_FUZZ_NULLSTREAM_H
#define ELORATE_FUZZ_NULLSTREAM_H

#include <ostream>
#include <streambuf>

class CNullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class CNullStream : public std::ostream {
 public:
  CNullStream() : std::ostream(&Buffer) {}

 private:
  CNullBuffer Buffer;
};

#endif
