// Base of every command interface: the line engine, the prompt chain and
// the universal commands.
#ifndef ELORATE_CCONSOLEUI_H
#define ELORATE_CCONSOLEUI_H

#include <iostream>
#include <sstream>
#include <string>

#include "console/CList.h"

class CConsoleUI {
 public:
  enum { Modal = 0, Normal = 1, Permanent = 2 };
  enum { BufferSize = 1024 };

  CConsoleUI(CConsoleUI* parent = nullptr, int status = Modal);
  virtual ~CConsoleUI();
  CConsoleUI(const CConsoleUI&) = delete;
  CConsoleUI& operator=(const CConsoleUI&) = delete;

  void SetParent(CConsoleUI* parent);

  // Runs command lines until one returns non-zero: 1 = closed, 2 = parent.
  int MainLoop(std::istream& in, std::ostream& out);
  // Reads, splits, redirects and runs one command line.
  int EnterParseAndProcess(std::istream& in, std::ostream& out,
                           std::ostream* pDefaultOut);
  // Splits a line in place into command, parameters, input and output names.
  const char* Parse(char* line, const char*& command, const char*& parameters,
                    const char*& input, const char*& output) const;

  void PrintPrompt(std::ostream& out) const;
  virtual void PrintLocalPrompt(std::ostream& out) const = 0;
  virtual int ProcessCommand(const char* command, const char* parameters,
                             std::istream& in, std::ostream& out);
  virtual void PrintErrorMessage(std::ostream& out, const char* command) const;

  int OpenChild(int n, std::istream& in, std::ostream& out);
  void AddChild(CConsoleUI* child, std::istream& in, std::ostream& out);

  static int ArrayLookup(const char* word, const char* const* table);
  static const char* SetFlag(int& flag, const char* parameters);

  // Shows a value, after reading a new one when parameters are given.
  template <class T>
  static void GetSet(T& value, const char* parameters, std::ostream& out) {
    if (*parameters) {
      std::istringstream is(parameters);
      is >> value;
    }
    out << value << "\n";
  }

  // The one way a command reports an error: the caller writes the message to
  // the returned stream exactly as before, and the running command counts as
  // failed (the flag is kept by the root of the chain of interfaces).
  std::ostream& ReportError(std::ostream& out);
  bool CommandFailed() const;
  void ClearCommandFailed();

  int GetStatus() const { return Status; }
  int GetPrompt() const { return fPrompt; }

 protected:
  static const char* const tszCommands[];

 private:
  CList<CConsoleUI*> listChildren;
  CConsoleUI* pcuiParent;
  int fPrompt;
  int Status;
  bool fCommandFailed = false;

  CConsoleUI& Root();
  const CConsoleUI& Root() const;

  void PrintSeparator(std::ostream& out) const;
  void RunMyself(int n, std::istream& in, std::ostream& out);
  void RunShell(const char* command, std::ostream& out) const;
};

// Reads one line into s; the newline (or CR LF) is consumed, not stored.
void ReadLineToString(std::string& s, std::istream& in);

#endif
