/*
 * Keeps the state of a run in counters, flags and stacks, and picks the stream for error and
 * progress messages. Start and Stop calls for repeating, reading and writing push and pop their
 * stacks, so they must be paired, the last started being stopped first. Failures are kept both as
 * a flag for the current line and as a running count, which lets an outer line notice the errors
 * of inner ones. An error message goes to the caller's own stream or to one the context owns,
 * writing to standard error alone or to two buffers at once.
 */
#include "console/CRunContext.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <streambuf>

namespace {
// Writes everything to two stream buffers.
class CTeeBuffer : public std::streambuf {
 public:
  // The targets are not owned and start as null, so they must be set before anything is written.
  void SetTargets(std::streambuf* first, std::streambuf* second) {
    pFirst = first;
    pSecond = second;
  }

 protected:
  int_type overflow(int_type c) override {
    // An eof argument carries no character to write; 0 differs from eof and so reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    pFirst->sputc(traits_type::to_char_type(c));
    pSecond->sputc(traits_type::to_char_type(c));
    return c;
  }
  // Reports all n characters as written whatever the targets did, so a failing target does not put
  // the tee stream into an error state.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pFirst->sputn(s, n);
    pSecond->sputn(s, n);
    return n;
  }
  int sync() override {
    pFirst->pubsync();
    pSecond->pubsync();
    return 0;
  }

 private:
  std::streambuf* pFirst = nullptr;
  std::streambuf* pSecond = nullptr;
};

// Swallows everything written to it, without ever failing.
class CNullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::ostream& NullStream() {
  static CNullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}
}  // namespace

// The streams use pTeeBuffer, which is declared before them and so is built first and destroyed
// last. The error stream shares the buffer of std::cerr but has its own format, so changing it
// leaves std::cerr as it was.
CRunContext::CRunContext()
    : pTeeBuffer(new CTeeBuffer),
      pTeeStream(new std::ostream(pTeeBuffer.get())),
      pErrorStream(new std::ostream(std::cerr.rdbuf())) {}

CRunContext::~CRunContext() = default;

bool CRunContext::EnterCommand() {
  // The 64th level is entered and the 65th refused. A refused command has not been counted, so it
  // must not call LeaveCommand.
  if (Nesting >= MaxNesting) return false;
  Nesting++;
  return true;
}

void CRunContext::LeaveCommand() { Nesting--; }

// Inputs are compared by address, so only the very same stream object counts as repeating.
bool CRunContext::IsRepeating(const std::istream& in) const {
  return std::find(vRepeated.begin(), vRepeated.end(), &in) != vRepeated.end();
}

void CRunContext::StartRepeating(const std::istream& in) {
  vRepeated.push_back(&in);
}

void CRunContext::StopRepeating() { vRepeated.pop_back(); }

// The standard input counts as being read: it is the first input of the
// chain, or may become it.
bool CRunContext::IsBeingRead(const FileIdentity& file) const {
  if (SameFile(STDIN_FILENO, file)) return true;
  for (const FileIdentity& reading : vReading)
    if (SameFile(reading, file)) return true;
  return false;
}

void CRunContext::StartReading(const FileIdentity& file) {
  vReading.push_back(file);
}

void CRunContext::StopReading() { vReading.pop_back(); }

// The address of stream is kept for ErrorStream to compare, so the stream must live until
// StopWriting.
void CRunContext::StartWriting(const FileIdentity& file, std::ostream& stream,
                               bool fToTemporary) {
  vWriting.push_back({file, &stream, fToTemporary});
}

void CRunContext::StopWriting() { vWriting.pop_back(); }

bool CRunContext::IsBeingWritten(const std::string& fileName) const {
  FileIdentity file = FileIdentity::OfName(fileName);
  for (const COutput& writing : vWriting)
    if (SameFile(writing.file, file)) return true;
  return false;
}

// A message keeps the number format of the stream it was written to.
std::ostream& CRunContext::ErrorStream(std::ostream& out) {
  if (fScripted) {
    std::cout.flush();
    // copyfmt also copies the tie and the flags of out, so the tie and unitbuf must be set after
    // it.
    pErrorStream->copyfmt(out);
    pErrorStream->tie(&std::cout);
    pErrorStream->setf(std::ios::unitbuf);
    pErrorStream->clear();
    return *pErrorStream;
  }
  for (const COutput& writing : vWriting) {
    if (writing.pStream != &out || !writing.fToTemporary) continue;
    // The one tee is aimed anew at each call, so a returned stream should be used before
    // ErrorStream is called again.
    static_cast<CTeeBuffer&>(*pTeeBuffer)
        .SetTargets(out.rdbuf(), std::cerr.rdbuf());
    pTeeStream->copyfmt(out);
    pTeeStream->clear();
    return *pTeeStream;
  }
  return out;
}

CRunContext::CErrorMark CRunContext::StartCommand() {
  fCommandFailed = false;
  return ErrorCount;
}

// The count decides, because each inner line clears the flag. With a mark of 2, an inner error
// raises the count to 3; even if a later inner line succeeds, 3 > 2 marks the outer line as
// failed.
void CRunContext::EndCommand(CErrorMark mark) {
  fCommandFailed = ErrorCount > mark;
}

void CRunContext::MarkFailed() {
  fCommandFailed = true;
  ErrorCount++;
}

// Flushed at once: the line's own output may go to the same file through
// another stream (a redirection to /dev/stdout) and must come after it.
void CRunContext::EchoLine(const std::istream& in,
                           const std::string& line) const {
  if (pEcho == nullptr || LineEditorReading(in) != nullptr) return;
  *pEcho << line << "\n";
  pEcho->flush();
}

std::ostream& CRunContext::ProgressStream(std::ostream& stream) const {
  return fQuiet ? NullStream() : stream;
}
