// Opening a PGN file for the tokenizer. The format is told by the file's
// first bytes, not by its name: plain text is read as it is; gzip, bzip2,
// xz and zstd files are decoded while they are read (every member, stream
// or frame to the end of the file); zip and 7z archives are refused.
#ifndef ELORATE_CPGNFILE_H
#define ELORATE_CPGNFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results/CPGNInput.h"

class CDecodingInput;

class CPGNFile : public CPGNInput {
 public:
  enum class Format { Plain, Gzip, Bzip2, Xz, Zstd, Zip, SevenZip };

  CPGNFile();
  ~CPGNFile() override;
  CPGNFile(const CPGNFile&) = delete;
  CPGNFile& operator=(const CPGNFile&) = delete;

  // Opens the file and reads its first bytes. False when it cannot be
  // opened (a directory included); the input is then empty. A file
  // compressed in independent pieces (xz blocks, bzip2 streams) is decoded
  // by up to `threads` threads.
  bool Open(const std::string& path, unsigned threads = 1);

  // The name of an archive format that cannot be read, or null.
  const char* RefusedFormat() const;

  // The text of the file, decoded. Empty for a refused archive.
  std::size_t Read(char* buffer, std::size_t room) override;

  // After the end of the input: whether reading the file failed, whether
  // its compressed data was damaged or cut short, and how many bytes of
  // text were decoded before the damage.
  bool ReadFailed() const;
  bool Damaged() const;
  uint64_t BytesBeforeDamage() const;

  // The file names a readpgn name stands for: the name itself when such a
  // file exists or the name holds no wildcard ("*", "?", "["); otherwise
  // the files that match it as a pattern, in byte order of their names,
  // and none when nothing matches.
  static std::vector<std::string> ExpandName(const std::string& name);

 private:
  int Descriptor = -1;
  Format FileFormat = Format::Plain;
  // The first bytes, read to tell the format, given out before the rest.
  std::vector<unsigned char> Head;
  std::size_t HeadRead = 0;
  bool fReadFailed = false;
  std::unique_ptr<CDecodingInput> pDecoding;

  std::size_t ReadPlain(char* buffer, std::size_t room);
};

#endif
