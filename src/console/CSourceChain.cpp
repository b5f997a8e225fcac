#include "console/CSourceChain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "console/CCommandLine.h"

namespace {

const std::size_t ChunkSize = 4096;

bool IsRegularFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

bool StartsWith(const std::string& bytes, const char* signature,
                std::size_t length) {
  return bytes.size() >= length &&
         bytes.compare(0, length, signature, length) == 0;
}

// Compressed files are refused too: a PGN collection is often kept
// compressed, and its bytes run as commands would do harm just the same.
bool HasCompressedSignature(const std::string& head) {
  return StartsWith(head, "\x1f\x8b", 2) ||  // gzip
         StartsWith(head, "BZh", 3) ||       // bzip2
         StartsWith(head,
                    "\xfd"
                    "7zXZ\0",
                    6) ||                          // xz
         StartsWith(head, "\x28\xb5\x2f\xfd", 4);  // zstd
}

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}

// True when the first byte that is not blank (after a UTF-8 byte order
// mark, which PGN files often carry) is '['.
bool StartsWithTag(std::istream& file) {
  int c = file.get();
  if (c == 0xEF) {
    char mark[2];
    if (file.read(mark, 2) && mark[0] == '\xbb' && mark[1] == '\xbf')
      c = file.get();
    else
      return false;
  }
  while (IsBlank(c)) c = file.get();
  return c == '[';
}

// The stream is read from its start, which it is moved back to first.
bool LooksLikePgn(std::istream& in) {
  std::string head(6, '\0');
  in.read(&head[0], std::streamsize(head.size()));
  head.resize(std::size_t(in.gcount()));
  in.clear();
  in.seekg(0);
  return HasCompressedSignature(head) || StartsWithTag(in);
}

std::string CheckScript(const std::string& name) {
  const std::string hint = "; see 'elorate --help'\n";
  std::error_code error;
  if (std::filesystem::is_directory(name, error))
    return "elorate: cannot open script " + name + ": " +
           std::strerror(EISDIR) + hint;
  std::ifstream file(name, std::ios::binary);
  if (!file)
    return "elorate: cannot open script " + name + ": " + std::strerror(errno) +
           hint;
  if (LooksLikePgn(file))
    return "elorate: " + name + " looks like a PGN file; use -p " + name +
           " (or -e \"readpgn " + name + "\")\n";
  return "";
}

}  // namespace

CSourceChain::CSourceChain(std::streambuf* stdinBuffer)
    : pStdin(stdinBuffer), sBuffer(ChunkSize, '\0') {
  setg(&sBuffer[0], &sBuffer[0], &sBuffer[0]);
}

void CSourceChain::AddScript(const std::string& fileName) {
  vSource.push_back({ScriptFile, fileName, true, ""});
}

void CSourceChain::AddLine(const std::string& text) {
  vSource.push_back({Line, text + "\n", false, ""});
}

void CSourceChain::AddPgnFile(const std::string& fileName) {
  vSource.push_back({PgnFile, "readpgn " + fileName + "\n", false, fileName});
}

// A line source gives its whole text at once (see ReadMore), so the line is
// whole when nothing of the get area has been taken yet.
bool CSourceChain::TakePgnFileName(std::string& fileName) {
  if (iCurrent >= vSource.size() || vSource[iCurrent].Kind != PgnFile ||
      lastChar == -1 || gptr() != eback() || egptr() == gptr())
    return false;
  fileName = vSource[iCurrent].pgnFileName;
  setg(eback(), egptr(), egptr());
  return true;
}

void CSourceChain::AddStandardInput(bool finishLastLine) {
  vSource.push_back({StandardInput, "", finishLastLine, ""});
}

std::string CSourceChain::CheckScripts(const std::vector<std::string>& vFile) {
  for (const std::string& name : vFile) {
    std::string error = CheckScript(name);
    if (!error.empty()) return error;
  }
  return "";
}

// Only standard input redirected from a file can be looked at before it is
// read: its first bytes are read at its offset without moving it. A pipe or
// a terminal is read as it comes.
std::string CSourceChain::CheckStandardInput() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return "";
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0) return "";
  std::string head(ChunkSize, '\0');
  const ssize_t n = pread(STDIN_FILENO, &head[0], head.size(), offset);
  if (n <= 0) return "";
  head.resize(std::size_t(n));
  std::istringstream start(head);
  if (!LooksLikePgn(start)) return "";
  return "elorate: standard input looks like a PGN file; use -p /dev/stdin "
         "(or -e \"readpgn /dev/stdin\")\n";
}

bool CSourceChain::CurrentSourceIsRewindable() const {
  if (iCurrent >= vSource.size()) return false;
  const SSource& s = vSource[iCurrent];
  switch (s.Kind) {
    case ScriptFile: return pFile ? fRegularFile : IsRegularFile(s.text);
    case StandardInput:
      // Seekable only when redirected from a file (not a pipe or terminal).
      return pStdin->pubseekoff(0, std::ios_base::cur, std::ios_base::in) !=
             pos_type(off_type(-1));
    case Line:
    case PgnFile: break;
  }
  return false;
}

bool CSourceChain::Rewind() {
  if (!CurrentSourceIsRewindable()) return false;
  std::streambuf* pSource = CurrentBuffer();
  if (pSource != nullptr &&
      pSource->pubseekpos(0, std::ios_base::in) == pos_type(off_type(-1)))
    return false;
  fEnded = false;
  lastChar = -1;
  setg(&sBuffer[0], &sBuffer[0], &sBuffer[0]);
  return true;
}

// The stream buffer of the current source, or nullptr for a line or a
// script not opened yet.
std::streambuf* CSourceChain::CurrentBuffer() {
  if (vSource[iCurrent].Kind == StandardInput) return pStdin;
  return pFile.get();
}

// Fills the get area from the current source; false when it has nothing
// more to give.
bool CSourceChain::ReadMore() {
  SSource& s = vSource[iCurrent];
  if (s.Kind == Line || s.Kind == PgnFile) {
    if (lastChar != -1) return false;
    sBuffer = s.text;
  } else {
    if (s.Kind == ScriptFile && !pFile) {
      pFile.reset(new std::filebuf);
      fRegularFile = IsRegularFile(s.text);
      // A script that cannot be opened any more (it was checked before
      // anything ran) gives nothing.
      pFile->open(s.text, std::ios::in | std::ios::binary);
    }
    std::streambuf* pSource = CurrentBuffer();
    sBuffer.resize(ChunkSize);
    // Read only what the source holds ready, so that a terminal or a pipe
    // is never asked for more than the line being typed.
    std::streamsize n = pSource->in_avail();
    if (n > 0) {
      n = pSource->sgetn(&sBuffer[0], std::min<std::streamsize>(n, ChunkSize));
    } else {
      int_type c = pSource->sbumpc();
      n = traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1;
      if (n == 1) sBuffer[0] = traits_type::to_char_type(c);
    }
    if (n <= 0) return false;
    sBuffer.resize(std::size_t(n));
  }
  lastChar = static_cast<unsigned char>(sBuffer.back());
  setg(&sBuffer[0], &sBuffer[0], &sBuffer[0] + sBuffer.size());
  return true;
}

void CSourceChain::Advance() {
  pFile.reset();
  fRegularFile = false;
  iCurrent++;
  fEnded = false;
  lastChar = -1;
}

CSourceChain::int_type CSourceChain::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  while (iCurrent < vSource.size()) {
    if (!fEnded) {
      if (ReadMore()) return traits_type::to_int_type(*gptr());
      fEnded = true;
      if (vSource[iCurrent].fFinishLastLine && lastChar != -1 &&
          lastChar != '\n') {
        sBuffer = "\n";
        setg(&sBuffer[0], &sBuffer[0], &sBuffer[0] + 1);
        return traits_type::to_int_type('\n');
      }
    }
    if (fHold || iCurrent + 1 >= vSource.size()) break;
    Advance();
  }
  return traits_type::eof();
}

CSourceChain::pos_type CSourceChain::seekoff(off_type off,
                                             std::ios_base::seekdir dir,
                                             std::ios_base::openmode which) {
  if (off == 0 && dir == std::ios_base::beg) return seekpos(0, which);
  return pos_type(off_type(-1));
}

CSourceChain::pos_type CSourceChain::seekpos(pos_type pos,
                                             std::ios_base::openmode which) {
  if (pos == pos_type(0) && (which & std::ios_base::in) && Rewind()) return pos;
  return pos_type(off_type(-1));
}

CSourceStream::CSourceStream(std::streambuf* stdinBuffer)
    : std::istream(nullptr), chain(stdinBuffer) {
  rdbuf(&chain);
}

void AddCommandLineSources(CSourceChain& chain, const CCommandLine& cl) {
  for (const CCommandLine::SSource& s : cl.Sources()) {
    switch (s.Kind) {
      case CCommandLine::ScriptFile: chain.AddScript(s.text); break;
      case CCommandLine::StandardInput: chain.AddStandardInput(true); break;
      case CCommandLine::CommandText: chain.AddLine(s.text); break;
      case CCommandLine::PgnFile: chain.AddPgnFile(s.text); break;
    }
  }
  if (cl.Sources().empty() || cl.Interactive()) chain.AddStandardInput(false);
}
