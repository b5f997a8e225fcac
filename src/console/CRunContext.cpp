#include "console/CRunContext.h"

#include <algorithm>
#include <streambuf>

namespace {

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

bool CRunContext::EnterCommand() {
  if (Nesting >= MaxNesting) return false;
  Nesting++;
  return true;
}

void CRunContext::LeaveCommand() { Nesting--; }

bool CRunContext::IsRepeating(const std::istream& in) const {
  return std::find(vRepeated.begin(), vRepeated.end(), &in) != vRepeated.end();
}

void CRunContext::StartRepeating(const std::istream& in) {
  vRepeated.push_back(&in);
}

void CRunContext::StopRepeating() { vRepeated.pop_back(); }

CRunContext::CErrorMark CRunContext::StartCommand() {
  fCommandFailed = false;
  return ErrorCount;
}

void CRunContext::EndCommand(CErrorMark mark) {
  fCommandFailed = ErrorCount > mark;
}

void CRunContext::MarkFailed() {
  fCommandFailed = true;
  ErrorCount++;
}

std::ostream& CRunContext::ProgressStream(std::ostream& stream) const {
  return fQuiet ? NullStream() : stream;
}
