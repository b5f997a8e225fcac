// What one run of command lines shares across every interface it opens:
// how deeply commands are nested, the inputs that myself is repeating, the
// files that redirections are reading and writing, which commands failed,
// whether progress is shown, and the line editor that reads the typed
// lines. The root interface owns it; the interfaces below
// reach it through their parents.
#ifndef ELORATE_CRUNCONTEXT_H
#define ELORATE_CRUNCONTEXT_H

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/CSafeOutputFile.h"

class CLineEditor;

class CRunContext {
 public:
  CRunContext();
  ~CRunContext();
  CRunContext(const CRunContext&) = delete;
  CRunContext& operator=(const CRunContext&) = delete;

  // Commands run inside commands (child interfaces, myself) at most this
  // deep, so that a script that opens itself ends with a message instead of
  // overflowing the stack.
  enum { MaxNesting = 64 };

  // A command is entered only when it is not nested too deeply; every
  // command entered is left.
  bool EnterCommand();
  void LeaveCommand();

  // The inputs that myself is repeating at the moment, innermost last.
  bool IsRepeating(const std::istream& in) const;
  void StartRepeating(const std::istream& in);
  void StopRepeating();

  // The files of the input redirections open now, outermost first. With
  // the standard input, they are the chain of inputs being read as command
  // lines: none of them may be opened again as an input, or replaced.
  bool IsBeingRead(const FileIdentity& file) const;
  void StartReading(const FileIdentity& file);
  void StopReading();

  // The output redirections open now, innermost last. A command that reads
  // a file it names asks whether that file is one of them: reading it would
  // meet the output being written, or lose it when the output replaces it.
  // fToTemporary: the output goes to a temporary file that a failure
  // removes, so error messages written to it are copied to standard error.
  void StartWriting(const FileIdentity& file, std::ostream& stream,
                    bool fToTemporary);
  void StopWriting();
  bool IsBeingWritten(const std::string& fileName) const;
  // Scripted: the program was given options or arguments, so its output is
  // data that a script reads, and error messages stay out of it.
  void SetScripted(bool f) { fScripted = f; }
  bool Scripted() const { return fScripted; }
  // The stream an error message written to out goes to. A scripted run
  // writes it to standard error only, after flushing standard output so
  // that a log of both keeps the order. Otherwise it is out itself, or,
  // when out is an output redirection to a temporary, a stream writing to
  // both out and standard error.
  std::ostream& ErrorStream(std::ostream& out);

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

  // Quiet: progress lines (loading, fits, counters) are not written, so
  // that standard output holds only what the commands write.
  void SetQuiet(bool f) { fQuiet = f; }
  bool Quiet() const { return fQuiet; }
  // Where progress meant for stream goes: stream itself, or nowhere when
  // the run is quiet.
  std::ostream& ProgressStream(std::ostream& stream) const;

  // The line editor reading the input in, if any: a prompt for lines read
  // from it is handed to the editor, which draws it, instead of written.
  void SetLineEditor(const std::istream* in, CLineEditor* editor) {
    pEditorInput = in;
    pEditor = editor;
  }
  CLineEditor* LineEditorReading(const std::istream& in) const {
    return &in == pEditorInput ? pEditor : nullptr;
  }

  // Echo: when a stream is set, every command line read from in is written
  // to it as read, with a newline, before it runs (after its prompt, when
  // the prompt goes to the same stream), so that a transcript shows which
  // command each answer belongs to. A line typed in the line editor is not
  // written: the editor has shown it already.
  void SetEcho(std::ostream* stream) { pEcho = stream; }
  void EchoLine(const std::istream& in, const std::string& line) const;

 private:
  struct COutput {
    FileIdentity file;
    std::ostream* pStream;
    bool fToTemporary;
  };

  int Nesting = 0;
  std::vector<const std::istream*> vRepeated;
  std::vector<FileIdentity> vReading;
  std::vector<COutput> vWriting;
  std::unique_ptr<std::streambuf> pTeeBuffer;
  std::unique_ptr<std::ostream> pTeeStream;
  std::unique_ptr<std::ostream> pErrorStream;
  bool fScripted = false;
  bool fCommandFailed = false;
  int ErrorCount = 0;
  bool fStopOnFailure = false;
  bool fQuiet = false;
  const std::istream* pEditorInput = nullptr;
  CLineEditor* pEditor = nullptr;
  std::ostream* pEcho = nullptr;
};

#endif
