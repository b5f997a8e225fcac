// What one run of command lines shares across every interface it opens:
// how deeply commands are nested, the inputs that myself is repeating, and
// which commands failed. The root interface owns it; the interfaces below
// reach it through their parents.
#ifndef ELORATE_CRUNCONTEXT_H
#define ELORATE_CRUNCONTEXT_H

#include <iosfwd>
#include <vector>

class CRunContext {
 public:
  // Commands run inside commands (child interfaces, myself) at most this
  // deep, so that a script that opens itself ends with a message instead of
  // overflowing the stack.
  enum { MaxNesting = 64 };

  // A command is entered only when it is not nested too deeply; every
  // command entered is left.
  bool EnterCommand();
  void LeaveCommand();
  int GetNesting() const { return Nesting; }

  // The inputs that myself is repeating at the moment, innermost last.
  bool IsRepeating(const std::istream& in) const;
  void StartRepeating(const std::istream& in);
  void StopRepeating();

  // Failures. A command line starts with its flag clear; an error reported
  // while it runs sets it. A line that runs other lines (an interface opened
  // on its input, myself) fails when any of them failed. The count of errors
  // reported lasts for the whole run.
  using CErrorMark = int;
  CErrorMark StartCommand();
  void EndCommand(CErrorMark mark);
  void MarkFailed();
  bool CommandFailed() const { return fCommandFailed; }
  void ClearCommandFailed() { fCommandFailed = false; }
  int GetErrorCount() const { return ErrorCount; }

  // When set, the first failure stops the run: every interface's loop ends
  // after its current line.
  void SetStopOnFailure(bool f) { fStopOnFailure = f; }
  bool MustStop() const { return fStopOnFailure && ErrorCount > 0; }

 private:
  int Nesting = 0;
  std::vector<const std::istream*> vRepeated;
  bool fCommandFailed = false;
  int ErrorCount = 0;
  bool fStopOnFailure = false;
};

#endif
