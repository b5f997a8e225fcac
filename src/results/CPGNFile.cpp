/*
 * Tells a file's format from its first six bytes and hands out its text through one Read call,
 * whether or not the file is compressed. Open must come first: for a format with a decoder it
 * passes the descriptor and the bytes already taken to a CDecodingInput, which then serves Read
 * and reports damage. Otherwise Read replays those bytes and goes on with the descriptor, except
 * that zip and 7z archives yield nothing.
 */
#include "results/CPGNFile.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "results/CDecodingInput.h"

namespace {
// Enough of the file's start to tell every format.
constexpr std::size_t HeadSize = 6;

bool StartsWith(const std::vector<unsigned char>& head, const char* magic,
                std::size_t length) {
  return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

CPGNFile::Format FormatOf(const std::vector<unsigned char>& head) {
  using Format = CPGNFile::Format;
  if (StartsWith(head, "\x1f\x8b", 2)) return Format::Gzip;
  if (StartsWith(head, "BZh", 3) && head.size() > 3 && head[3] >= '1' &&
      head[3] <= '9')
    return Format::Bzip2;
  // The literal is split because "\xfd7" would be read as one longer hex escape. The length is
  // passed explicitly as the pattern ends in a zero byte.
  if (StartsWith(head,
                 "\xfd"
                 "7zXZ\0",
                 6))
    return Format::Xz;
  // A zstd frame, or a skippable frame (which pzstd writes first).
  if (StartsWith(head, "\x28\xb5\x2f\xfd", 4)) return Format::Zstd;
  // The low four bits of the first byte are free, so 0x50 to 0x5f all match.
  if (head.size() >= 4 && (head[0] & 0xf0) == 0x50 && head[1] == 0x2a &&
      head[2] == 0x4d && head[3] == 0x18)
    return Format::Zstd;
  if (StartsWith(head, "PK\x03\x04", 4) || StartsWith(head, "PK\x05\x06", 4) ||
      StartsWith(head, "PK\x07\x08", 4))
    return Format::Zip;
  if (StartsWith(head, "7z\xbc\xaf\x27\x1c", 6)) return Format::SevenZip;
  return Format::Plain;
}

std::unique_ptr<CDecoder> DecoderFor(CPGNFile::Format format,
                                     unsigned threads) {
  switch (format) {
    case CPGNFile::Format::Gzip: return CDecoder::Gzip();
    case CPGNFile::Format::Bzip2: return CDecoder::Bzip2(threads);
    case CPGNFile::Format::Xz: return CDecoder::Xz(threads);
    case CPGNFile::Format::Zstd: return CDecoder::Zstd();
    default: return nullptr;
  }
}

// read(2), retried when a signal interrupts it; -1 on an error.
ssize_t ReadSome(int descriptor, void* buffer, std::size_t room) {
  ssize_t got;
  do got = ::read(descriptor, buffer, room);
  while (got < 0 && errno == EINTR);
  return got;
}
}  // namespace

CPGNFile::CPGNFile() = default;

CPGNFile::~CPGNFile() {
  pDecoding.reset();  // stops the reader thread before the file closes
  if (Descriptor >= 0) ::close(Descriptor);
}

bool CPGNFile::Open(const std::string& path, unsigned threads) {
  Descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) return false;
  struct stat status;
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (::fstat(Descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(Descriptor);
    // Keeps the destructor from closing the descriptor a second time.
    Descriptor = -1;
    return false;
  }
  Head.resize(HeadSize);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, as a pipe does, so the loop runs until six are
  // there or the input ends.
  while (got < HeadSize) {
    ssize_t n = ReadSome(Descriptor, Head.data() + got, HeadSize - got);
    if (n < 0) fReadFailed = true;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  // Cuts off the unfilled zeros of a short file, which would otherwise be matched and given out as
  // text.
  Head.resize(got);
  FileFormat = FormatOf(Head);
  if (std::unique_ptr<CDecoder> decoder = DecoderFor(FileFormat, threads))
    pDecoding = std::make_unique<CDecodingInput>(Descriptor, std::move(Head),
                                                 std::move(decoder));
  return true;
}

const char* CPGNFile::RefusedFormat() const {
  if (FileFormat == Format::Zip) return "zip archive";
  if (FileFormat == Format::SevenZip) return "7z archive";
  return nullptr;
}

std::size_t CPGNFile::Read(char* buffer, std::size_t room) {
  if (pDecoding) return pDecoding->Read(buffer, room);
  if (RefusedFormat() != nullptr) return 0;
  return ReadPlain(buffer, room);
}

std::size_t CPGNFile::ReadPlain(char* buffer, std::size_t room) {
  if (Descriptor < 0 || fReadFailed) return 0;
  std::size_t copied = 0;
  // With room for 4 and 6 bytes held, the first call copies 4 and the next copies 2 before reading
  // the file.
  if (HeadRead < Head.size()) {
    copied = std::min(room, Head.size() - HeadRead);
    std::memcpy(buffer, Head.data() + HeadRead, copied);
    HeadRead += copied;
  }
  while (copied < room) {
    ssize_t got = ReadSome(Descriptor, buffer + copied, room - copied);
    // Bytes copied before the error are still returned; the next call gives 0.
    if (got < 0) fReadFailed = true;
    if (got <= 0) break;
    copied += std::size_t(got);
  }
  return copied;
}

bool CPGNFile::ReadFailed() const {
  return fReadFailed || (pDecoding && pDecoding->ReadFailed());
}

bool CPGNFile::Damaged() const { return pDecoding && pDecoding->Damaged(); }

uint64_t CPGNFile::BytesBeforeDamage() const {
  return pDecoding ? pDecoding->BytesBeforeDamage() : 0;
}

std::vector<std::string> CPGNFile::ExpandName(const std::string& name) {
  struct stat status;
  // An existing file wins over the pattern, so "a[1].pgn" can be named literally.
  if (::stat(name.c_str(), &status) == 0 ||
      name.find_first_of("*?[") == std::string::npos)
    return {name};
  std::vector<std::string> matches;
  glob_t found;
  if (::glob(name.c_str(), 0, nullptr, &found) == 0)
    matches.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  ::globfree(&found);
  // glob orders names by the locale; this sort compares bytes.
  std::sort(matches.begin(), matches.end());
  return matches;
}
