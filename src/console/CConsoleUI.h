// Base of every command interface: the line engine, the prompt chain and
// the universal commands.
#ifndef ELORATE_CCONSOLEUI_H
#define ELORATE_CCONSOLEUI_H

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "console/CCommand.h"
#include "console/CList.h"
#include "console/CParameterReader.h"
#include "console/CRunContext.h"
#include "report/CTableWriter.h"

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
  // Reads the PGN file of a -p source, its name taken as it is; as the line
  // "readpgn NAME" in an interface that has no PGN files to read.
  virtual int ProcessPgnFile(const char* fileName, std::istream& in,
                             std::ostream& out);
  virtual void PrintErrorMessage(std::ostream& out, const char* command) const;

  int OpenChild(int n, std::istream& in, std::ostream& out);
  void AddChild(CConsoleUI* child, std::istream& in, std::ostream& out);

  static int ArrayLookup(const char* word, const char* const* table);
  static const char* SetFlag(int& flag, const char* parameters);

  // Shows a number, after reading a new one when parameters are given. It
  // must be a number in full and inside the range (when one is given), or
  // it is refused with its message: the value is kept, nothing is shown.
  // Only a value given is checked: asked for, the value held is shown as it
  // is (a fit may leave one outside the range, as NaN).
  // Returns true when a new value was given and taken.
  template <class T>
  bool GetSetChecked(T& value, const char* name, const char* parameters,
                     std::ostream& out,
                     const CParameterRange* range = nullptr) const {
    T x = value;
    CParameterReader reader(parameters);
    const bool fGiven = !reader.AtEnd();
    ReadNumber(reader, name, x);
    if (Refused(reader, out) || (fGiven && !CheckRange(range, double(x), out)))
      return false;
    value = x;
    SettingStream(out, fGiven) << value << "\n";
    return fGiven;
  }
  static bool ReadNumber(CParameterReader& reader, const char* name, int& x) {
    return reader.ReadInt(name, x);
  }
  static bool ReadNumber(CParameterReader& reader, const char* name,
                         double& x) {
    return reader.ReadDouble(name, x);
  }
  static bool ReadNumber(CParameterReader& reader, const char* name, float& x) {
    return reader.ReadFloat(name, x);
  }
  // Where a setting writes its value: out when it was asked for; once a
  // value is given, a quiet run writes nothing back, so that a script's
  // output holds only what it asked for.
  std::ostream& SettingStream(std::ostream& out, bool fValueGiven) const;
  // Reports the reader's refusal; true when there was one.
  bool Refused(const CParameterReader& reader, std::ostream& out) const;
  // Reports a value outside the range; true when it is inside (or there is
  // no range).
  bool CheckRange(const CParameterRange* range, double value,
                  std::ostream& out) const;

  // The one way a command reports an error: the caller writes the whole
  // message, every line of it, to the returned stream, and the running
  // command counts as failed in the run's context. In a scripted run the
  // stream is standard error, so that no message lands in the output.
  std::ostream& ReportError(std::ostream& out) const;
  // A command that reads a file it names calls this first: when the file is
  // an output redirection being written, it reports that and returns true,
  // and the command must not read it.
  bool RefuseReadingOutput(const std::string& fileName,
                           std::ostream& out) const;
  bool CommandFailed() const { return GetRunContext().CommandFailed(); }
  void ClearCommandFailed() { GetRunContext().ClearCommandFailed(); }

  // The context of the run this interface takes part in, owned by the root
  // of its chain of interfaces.
  CRunContext& GetRunContext() const;

  int GetStatus() const { return Status; }
  int GetPrompt() const { return fPrompt; }
  // As "prompt on|off"; interfaces opened later start with the same.
  void SetPrompt(bool fShow) { fPrompt = fShow ? 1 : 0; }

  // How the tables are written (text, csv or json). An interface starts
  // with its parent's format.
  ETableFormat GetTableFormat() const { return TableFormat; }
  // Takes a format's name; false (format unchanged) for any other text.
  bool SetTableFormat(const std::string& name);
  // Where a command writes the lines that are not part of its table
  // (warnings, elapsed times, headings, errors): its own stream for text
  // tables; standard error for csv and json, so that the command's stream
  // holds exactly the document.
  std::ostream& RemarkStream(std::ostream& out) const;

  // The threads the heavy commands may use: the setting (0 for all cores)
  // and what it comes to on this machine. An interface starts with its
  // parent's setting. No result depends on it.
  static constexpr unsigned MaxThreads = 1024;
  unsigned GetThreadSetting() const { return ThreadSetting; }
  unsigned GetThreads() const;
  // False (setting unchanged) above MaxThreads.
  bool SetThreads(unsigned n);

 protected:
  // The ProcessCommand of every interface: runs the command of the table
  // Commands (see console/CCommand.h) that the call names, or else the
  // universal command of that word; a word that neither knows is reported.
  template <class Commands>
  int DispatchCommand(typename Commands::UI& ui, const CCommandCall& call) {
    if (const auto* entry = FindCommand<Commands>(call.word))
      return entry->pHandler(ui, call);
    if constexpr (std::is_same_v<typename Commands::UI, CConsoleUI>) {
      PrintErrorMessage(call.out, call.word);
      return 0;
    } else {
      return CConsoleUI::ProcessCommand(call.word, call.parameters, call.in,
                                        call.out);
    }
  }

  // Answers "?" of a derived interface: the universal help, then the help
  // section of the interface's command table (see console/CCommand.h).
  template <class Commands>
  int AnswerHelp(const CCommandCall& call) {
    CConsoleUI::ProcessCommand("?", call.parameters, call.in, call.out);
    WriteHelp(call.out, Commands::szHelpTitle, Commands::tCommand,
              Commands::tszHelpOrder);
    return 0;
  }

 private:
  struct Commands;

  CList<CConsoleUI*> listChildren;
  CConsoleUI* pcuiParent;
  int fPrompt;
  int Status;
  ETableFormat TableFormat;
  unsigned ThreadSetting;
  std::unique_ptr<CRunContext> pRunContext;  // only the root's is used

  const CConsoleUI& Root() const;

  // A command line split by Parse, or (fPgnFile) a -p source, whose
  // parameters are the name of its PGN file.
  struct CLineParts {
    const char* command;
    const char* parameters;
    const char* input;
    const char* output;
    bool fPgnFile;
  };
  bool EndsOnInterrupt(std::istream& in, std::ostream& out) const;
  int ProcessCommandOrAbort(const CLineParts& line, std::istream& in,
                            std::ostream& out);
  int RunCommandLine(const CLineParts& line, std::istream& in,
                     std::ostream& out, std::ostream* pDefaultOut);
  bool OpenInputRedirection(const char* input, std::ifstream& file,
                            FileIdentity& identity, std::ostream& out) const;
  bool OpenOutputRedirection(const char* output, const FileIdentity& input,
                             CSafeOutputFile& file, std::ostream& out) const;
  void FinishOutput(CSafeOutputFile& file, bool fCommandFailed,
                    std::ostream& out) const;
  void ShowPrompt(std::istream& in, std::ostream& out) const;
  void PrintSeparator(std::ostream& out) const;
  void ListChildren(std::ostream& out);
  void RunMyself(int n, std::istream& in, std::ostream& out);
  static bool Rewind(std::istream& in);
  void RunShell(const char* command, std::ostream& out) const;
  void GetSetTableFormat(const char* parameters, std::ostream& out);
  void GetSetThreads(const char* parameters, std::ostream& out);

  // The universal commands that are more than one call.
  int Close(std::ostream& out);
  int GoToParent(std::ostream& out);
  void SelectChild(const char* parameters, std::istream& in, std::ostream& out);
  void RepeatMyself(const char* parameters, std::istream& in,
                    std::ostream& out);
  void GetSetPrompt(const char* parameters, std::ostream& out);
};

// The handler of a command that shows the number ui.*pValue, after taking a
// new one from its parameters (see CConsoleUI::GetSetChecked). The
// command's word names the value in messages, and pRange, when given, finds
// the range of the value by that name. Named in a row as
// Setting<&UI::Limit> or Setting<&UI::Limit, &UI::Range>.
template <auto pValue, const CParameterRange* (*pRange)(const char*) = nullptr,
          class UI>
int Setting(UI& ui, const CCommandCall& call) {
  const CParameterRange* range = nullptr;
  if constexpr (pRange != nullptr) range = pRange(call.word);
  ui.GetSetChecked(ui.*pValue, call.word, call.parameters, call.out, range);
  return 0;
}

// Reads one line into s; the newline (or CR LF) is consumed, not stored.
void ReadLineToString(std::string& s, std::istream& in);

#endif
