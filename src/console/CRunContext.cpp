#include "console/CRunContext.h"

#include <algorithm>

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
