#include "console/CConsoleUI.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#include "base/CommandAbort.h"
#include "base/Interrupt.h"
#include "base/Parallel.h"
#include "console/CLineEditor.h"
#include "console/CSourceChain.h"

namespace {

// The name under which a redirection file is opened. The blanks that a
// command line leaves before the next "<", ">" or ";" stay in the name as
// written, but, as on systems whose file names cannot end in a blank, they
// do not name another file.
std::string FileName(const char* name) {
  std::string s(name);
  std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Opens an input file; a directory is not one, as on systems where opening
// it for reading fails.
bool OpenInputFile(std::ifstream& file, const char* name) {
  std::error_code error;
  if (!std::filesystem::is_directory(FileName(name), error))
    file.open(FileName(name));
  return file.is_open();
}

// See FinishOutput.
bool DropsOutputOnFailure(const CSafeOutputFile& file) {
  const FileIdentity& target = file.Identity();
  if (!file.WritesInPlace()) return true;
  return target.regular && !SameFile(STDOUT_FILENO, target) &&
         !SameFile(STDERR_FILENO, target);
}

// The line syntax and the universal commands, as "?" writes them.
template <class Commands>
void WriteUniversalHelp(std::ostream& out) {
  out << "\n";
  WriteHelpTitle(out, "Syntax for command lines");
  out << "_command_ _parameters_ [< _input_] [>[>] _output_] [;_comment_]\n"
      << "\n";
  WriteHelp(out, Commands::szHelpTitle, Commands::tCommand,
            Commands::tszHelpOrder);
}

void Echo(const char* parameters, std::ostream& out) {
  out << parameters << "\n";
}

}  // namespace

// The universal commands, which every interface answers.
struct CConsoleUI::Commands {
  using UI = CConsoleUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&WriteUniversalHelp<Commands>>, nullptr},
      {"x", Run<&UI::Close>, "x ............... close this console interface"},
      {"p", Run<&UI::GoToParent>,
       "p ............... go to the parent interface"},
      {"child", Run<&UI::SelectChild>,
       "child <n> ....... select a child interface"},
      {"children", Run<&UI::ListChildren>,
       "children ........ list children interfaces"},
      {"echo", Run<&Echo>,
       "echo <params> ... repeat <params> to the output stream"},
      {"!", Run<&UI::RunShell>, "! [<command>] ... make a system call"},
      {"prompt", Run<&UI::GetSetPrompt>,
       "prompt [on|off] . show|hide the command prompt"},
      {"myself", Run<&UI::RepeatMyself>,
       "myself <n> ...... call recursively this interface <n> times"},
      {"format", Run<&UI::GetSetTableFormat>,
       "format [t] ...... get[set] table format (text|csv|json)"},
      {"threads", Run<&UI::GetSetThreads>,
       "threads [n] ..... get[set] number of threads (0 = all cores)"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Universal commands";
  static constexpr const char* tszHelpOrder[] = {
      "x", "p",      "children", "child",  "",        "echo",
      "!", "prompt", "myself",   "format", "threads", ""};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");
};

int CConsoleUI::Close(std::ostream& out) {
  if (Status != Permanent) return 1;
  ReportError(out) << "Error: impossible to close a permanent interface\n";
  return 0;
}

int CConsoleUI::GoToParent(std::ostream& out) {
  if (Status != Modal) return 2;
  ReportError(out) << "Error: parent not accessible to modal interfaces\n";
  return 0;
}

void CConsoleUI::SelectChild(const char* parameters, std::istream& in,
                             std::ostream& out) {
  int n = 0;
  CParameterReader reader(parameters);
  reader.ReadInt("n", n);
  if (!Refused(reader, out)) OpenChild(n, in, out);
}

// Once when no number is given.
void CConsoleUI::RepeatMyself(const char* parameters, std::istream& in,
                              std::ostream& out) {
  int n = 1;
  CParameterReader reader(parameters);
  reader.ReadInt("n", n);
  if (!Refused(reader, out)) RunMyself(n, in, out);
}

void CConsoleUI::GetSetPrompt(const char* parameters, std::ostream& out) {
  out << SetFlag(fPrompt, parameters);
}

CConsoleUI::CConsoleUI(CConsoleUI* parent, int status) : Status(status) {
  SetParent(parent);
}

CConsoleUI::~CConsoleUI() {
  for (std::size_t i = listChildren.GetSize(); i-- > 0;)
    delete listChildren.At(i);
  listChildren.Reset();
}

void CConsoleUI::SetParent(CConsoleUI* parent) {
  pcuiParent = parent;
  fPrompt = parent == nullptr ? 1 : (parent->fPrompt != 0);
  TableFormat = parent == nullptr ? ETableFormat::Text : parent->TableFormat;
  ThreadSetting = parent == nullptr ? 0 : parent->ThreadSetting;
  if (parent == nullptr && pRunContext == nullptr)
    pRunContext = std::make_unique<CRunContext>();
}

// Ends early, as at the end of the input, when the run must stop.
int CConsoleUI::MainLoop(std::istream& in, std::ostream& out) {
  const CRunContext& run = GetRunContext();
  while (!run.MustStop()) {
    int code = EnterParseAndProcess(in, out, &std::cout);
    if (code != 0) return code;
  }
  return 1;
}

// Reads one line of at most BufferSize characters into line (zero-terminated)
// and its length, which counts any zero byte it holds. A CR LF pair ends the
// line like a lone LF, as in text mode. Returns false when the input ends (or
// fails) before the line is complete.
static bool ReadCommandLine(std::istream& in, char* line, int& n) {
  n = 0;
  for (;;) {
    int c = in.peek();
    if (c == std::char_traits<char>::eof() || !in.good()) return false;
    in.get();
    if (c == '\n') break;
    if (c == '\r' && in.peek() == '\n') {
      in.get();
      break;
    }
    line[n++] = char(c);
    if (n == CConsoleUI::BufferSize) break;
  }
  line[n] = 0;
  return true;
}

// Takes the next line when it is a -p source of a chain of sources, giving
// the name of its PGN file. The peek reaches the next source, as reading
// the line would.
static bool TakePgnFileSource(std::istream& in, std::string& fileName) {
  CSourceChain* chain = dynamic_cast<CSourceChain*>(in.rdbuf());
  if (chain == nullptr || in.peek() == std::char_traits<char>::eof())
    return false;
  return chain->TakePgnFileName(fileName);
}

int CConsoleUI::EnterParseAndProcess(std::istream& in, std::ostream& out,
                                     std::ostream* pDefaultOut) {
  if (EndsOnInterrupt(in, out)) return 1;
  if (fPrompt) ShowPrompt(in, out);
  out.flush();
  if (in.eof()) return 1;

  CRunContext& run = GetRunContext();
  char line[BufferSize + 1];
  CLineParts parts{nullptr, nullptr, nullptr, nullptr, false};
  // A -p source runs as "readpgn NAME" but none of the line syntax applies
  // to its name.
  std::string pgnFile;
  if (TakePgnFileSource(in, pgnFile)) {
    run.EchoLine(in, "readpgn " + pgnFile);
    parts = {"readpgn", pgnFile.c_str(), nullptr, nullptr, true};
  } else {
    int length = 0;
    if (!ReadCommandLine(in, line, length)) return 1;
    // Every line about to run passes here, whatever its source and depth.
    run.EchoLine(in, std::string(line, std::size_t(length)));
    Parse(line, parts.command, parts.parameters, parts.input, parts.output);
    if (*parts.command == 0) return 0;
  }

  const CRunContext::CErrorMark mark = run.StartCommand();
  int code = RunCommandLine(parts, in, out, pDefaultOut);
  run.EndCommand(mark);
  return code;
}

// An interruption (Ctrl-C) stops everything up to the line editor's
// prompt: an input that a command reads as command lines ends as at its
// end, and the command reading it fails. The line editor's input goes on;
// reading from it ends the interruption.
bool CConsoleUI::EndsOnInterrupt(std::istream& in, std::ostream& out) const {
  if (!InterruptPending() || GetRunContext().LineEditorReading(in) != nullptr)
    return false;
  if (DeliverInterrupt())  // no command has said so
    ReportError(out) << "Error: interrupted\n";
  GetRunContext().MarkFailed();
  return true;
}

// Opens the redirections of one command line and runs its command. A line
// whose input cannot be opened, or whose output would replace a file being
// read, runs nothing and leaves its output file untouched.
int CConsoleUI::RunCommandLine(const CLineParts& line, std::istream& in,
                               std::ostream& out, std::ostream* pDefaultOut) {
  const char* input = line.input;
  const char* output = line.output;
  std::istream* pin = &in;
  std::unique_ptr<std::ifstream> inFile;
  FileIdentity inputFile;  // the file this line reads, when it names one
  if (input != nullptr && *input == 0) pin = &std::cin;
  if (input != nullptr && *input != 0) {
    inFile.reset(new std::ifstream);
    if (!OpenInputRedirection(input, *inFile, inputFile, out)) return 0;
    pin = inFile.get();
  }

  std::ostream* pout = &out;
  CSafeOutputFile outFile;
  if (output != nullptr && *output == 0) pout = pDefaultOut;
  if (output != nullptr && *output != 0) {
    if (!OpenOutputRedirection(output, inputFile, outFile, out)) return 0;
    pout = &outFile.Stream();
  }

  CRunContext& context = GetRunContext();
  if (inFile) context.StartReading(inputFile);
  if (outFile.IsOpen())
    context.StartWriting(outFile.Identity(), *pout,
                         DropsOutputOnFailure(outFile));
  const int errorsBefore = context.GetErrorCount();
  int code = 0;
  if (context.EnterCommand()) {
    code = ProcessCommandOrAbort(line, *pin, *pout);
    context.LeaveCommand();
  } else {
    ReportError(*pout) << "Error: commands nested too deeply\n";
  }
  if (outFile.IsOpen()) context.StopWriting();
  if (inFile) context.StopReading();

  if (outFile.IsOpen())
    FinishOutput(outFile, context.GetErrorCount() > errorsBefore, out);
  else
    pout->flush();
  return code;
}

// Runs a command; one that aborts (out of memory, interrupted) fails with
// the reason, and the interface stays open. The innermost command line
// catches it, so an abort inside a nested interface closes nothing.
int CConsoleUI::ProcessCommandOrAbort(const CLineParts& line, std::istream& in,
                                      std::ostream& out) {
  try {
    return line.fPgnFile
               ? ProcessPgnFile(line.parameters, in, out)
               : ProcessCommand(line.command, line.parameters, in, out);
  } catch (const CCommandAbort& abort) {
    ReportError(out) << "Error: " << abort.what() << "\n";
  } catch (const std::bad_alloc&) {
    ReportError(out) << "Error: out of memory\n";
  }
  return 0;
}

// Opens the file of "<input". A script that opens itself, directly or
// through others, would run without end: a file already being read is
// refused.
bool CConsoleUI::OpenInputRedirection(const char* input, std::ifstream& file,
                                      FileIdentity& identity,
                                      std::ostream& out) const {
  if (!OpenInputFile(file, input)) {
    ReportError(out) << "Error: could not open input stream: " << input << "\n";
    out.flush();
    return false;
  }
  identity = FileIdentity::OfName(FileName(input));
  if (GetRunContext().IsBeingRead(identity)) {
    ReportError(out) << "Error: input stream is already being read: " << input
                     << "\n";
    out.flush();
    return false;
  }
  return true;
}

// Opens the file of ">output" or ">>output"; one that is the line's input
// or a file being read as command lines is refused.
bool CConsoleUI::OpenOutputRedirection(const char* output,
                                       const FileIdentity& input,
                                       CSafeOutputFile& file,
                                       std::ostream& out) const {
  const bool fAppend = *output == '>';
  const std::string name = FileName(fAppend ? output + 1 : output);
  if (!file.Open(name, fAppend ? CSafeOutputFile::Mode::Append
                               : CSafeOutputFile::Mode::Truncate)) {
    ReportError(out) << "Error: could not open output stream: " << output
                     << "\n";
    out.flush();
    return false;
  }
  if (SameFile(input, file.Identity()) ||
      GetRunContext().IsBeingRead(file.Identity())) {
    file.Abandon();
    ReportError(out) << "Error: the output would replace a file being read: "
                     << name << "\n";
    out.flush();
    return false;
  }
  return true;
}

// A failed command's output to a regular file is dropped: a temporary is
// removed and an output held back for a file written in place is never
// written, so the target stays as it was. Output to a device or to the
// program's own output still goes out. An output that could not be written
// fails the command.
void CConsoleUI::FinishOutput(CSafeOutputFile& file, bool fCommandFailed,
                              std::ostream& out) const {
  if (fCommandFailed && DropsOutputOnFailure(file)) {
    file.Abandon();
    return;
  }
  if (!file.Commit()) {
    file.WriteCommitError(ReportError(out));
    out.flush();
  }
}

bool CConsoleUI::RefuseReadingOutput(const std::string& fileName,
                                     std::ostream& out) const {
  std::string name = FileName(fileName.c_str());
  if (!GetRunContext().IsBeingWritten(name)) return false;
  ReportError(out) << "Error: the output would replace a file being read: "
                   << name << "\n";
  return true;
}

const char* CConsoleUI::Parse(char* line, const char*& command,
                              const char*& parameters, const char*& input,
                              const char*& output) const {
  char* p = line;
  while (*p == ' ' || *p == '\t') p++;
  command = p;

  // A ';' starts a comment unless it is the very last character of a line
  // that has something before it.
  char* semicolon = std::strchr(p, ';');
  if (semicolon != nullptr && (semicolon[1] != 0 || semicolon == p))
    *semicolon = 0;

  output = nullptr;
  if (char* gt = std::strchr(p, '>')) {
    *gt = 0;
    output = gt + 1;
  }
  input = nullptr;
  if (char* lt = std::strchr(p, '<')) {
    *lt = 0;
    input = lt + 1;
  }

  char* space = std::strchr(p, ' ');
  if (space != nullptr) {
    while (*space == ' ') *space++ = 0;
    parameters = space;
  } else {
    parameters = p + std::strlen(p);
  }
  return parameters;
}

// The prompt and ">" before a line read from in: written to out, or handed
// to the line editor that reads in, which draws it itself.
void CConsoleUI::ShowPrompt(std::istream& in, std::ostream& out) const {
  CLineEditor* editor = GetRunContext().LineEditorReading(in);
  if (editor == nullptr) {
    PrintPrompt(out);
    out << ">";
    return;
  }
  std::ostringstream prompt;
  PrintPrompt(prompt);
  prompt << ">";
  editor->SetPrompt(prompt.str());
}

void CConsoleUI::PrintSeparator(std::ostream& out) const {
  static const char tSeparator[] = {'-', '/', '|'};
  if (Status >= Modal && Status <= Permanent) out << tSeparator[Status];
}

void CConsoleUI::PrintPrompt(std::ostream& out) const {
  if (pcuiParent != nullptr) {
    pcuiParent->PrintPrompt(out);
    PrintSeparator(out);
  }
  PrintLocalPrompt(out);
}

void CConsoleUI::PrintErrorMessage(std::ostream& out,
                                   const char* command) const {
  std::ostream& error = ReportError(out);
  error << "Unknown command: " << command << "\n";
  // The hint belongs to the message; a run that is not scripted has always
  // written it to the command's own stream alone.
  (GetRunContext().Scripted() ? error : out) << "type '?' for help\n";
}

int CConsoleUI::OpenChild(int n, std::istream& in, std::ostream& out) {
  if (n < 1 || std::size_t(n) > listChildren.GetSize()) {
    ReportError(out) << "Error: no child having number " << n << ".\n";
    return 0;
  }
  CConsoleUI* child = listChildren.At(n - 1);
  int code = child->MainLoop(in, out);
  if (code == 1) {
    delete child;
    listChildren.RemoveAt(n - 1);
  }
  return code;
}

// Takes ownership of the interface and adds it at the end of the children.
void CConsoleUI::AddChild(CConsoleUI* child, std::istream&, std::ostream&) {
  listChildren.Add(child);
}

void CConsoleUI::ListChildren(std::ostream& out) {
  for (std::size_t j = 0; j < listChildren.GetSize(); j++) {
    out << " " << j + 1 << ": ";
    listChildren.At(j)->PrintLocalPrompt(out);
    out << "\n";
  }
}

const CConsoleUI& CConsoleUI::Root() const {
  const CConsoleUI* p = this;
  while (p->pcuiParent != nullptr) p = p->pcuiParent;
  return *p;
}

CRunContext& CConsoleUI::GetRunContext() const { return *Root().pRunContext; }

// Where the message goes is the run's choice (see CRunContext::ErrorStream):
// standard error alone in a scripted run; otherwise out, and also standard
// error when out is an output redirection to a temporary file, which the
// failure removes.
std::ostream& CConsoleUI::ReportError(std::ostream& out) const {
  CRunContext& run = GetRunContext();
  run.MarkFailed();
  return run.ErrorStream(out);
}

int CConsoleUI::ArrayLookup(const char* word, const char* const* table) {
  return FindWord(word, table);
}

bool CConsoleUI::Refused(const CParameterReader& reader,
                         std::ostream& out) const {
  if (!reader.Failed()) return false;
  ReportError(out) << reader.GetError();
  return true;
}

bool CConsoleUI::CheckRange(const CParameterRange* range, double value,
                            std::ostream& out) const {
  if (!range || IsInRange(*range, value)) return true;
  ReportError(out) << RangeError(*range, value);
  return false;
}

const char* CConsoleUI::SetFlag(int& flag, const char* parameters) {
  if (std::strcmp(parameters, "on") == 0)
    flag = 1;
  else if (std::strcmp(parameters, "off") == 0)
    flag = 0;
  return flag ? "on\n" : "off\n";
}

// Repeating an input that is already being repeated would run it again from
// within itself, without end. An input that cannot be read again (a pipe, a
// terminal, a line given on the command line) runs once, and that is
// reported as an error: the runs asked for did not happen.
void CConsoleUI::RunMyself(int n, std::istream& in, std::ostream& out) {
  if (n <= 0) return;
  CRunContext& run = GetRunContext();
  if (run.IsRepeating(in)) {
    ReportError(out) << "Error: myself is already repeating this input\n";
    return;
  }
  // In a chain of sources only the source being read is repeated.
  CSourceChain* chain = dynamic_cast<CSourceChain*>(in.rdbuf());
  if (chain != nullptr) chain->HoldAtEndOfSource(true);
  run.StartRepeating(in);
  int fOldPrompt = fPrompt;
  fPrompt = 0;
  for (int i = 0; i < n && !run.MustStop(); i++) {
    MainLoop(in, out);
    if (i + 1 < n && !Rewind(in)) {
      ReportError(out)
          << "Error: this input cannot be read again; myself ran it once\n";
      break;
    }
  }
  fPrompt = fOldPrompt ? 1 : 0;
  run.StopRepeating();
  if (chain != nullptr) {
    chain->HoldAtEndOfSource(false);
    in.clear();
  }
}

// Moves the input back to its beginning, clearing its end-of-input state. A
// chain of sources takes seekg(0) as a rewind of the source being read.
bool CConsoleUI::Rewind(std::istream& in) {
  in.clear();
  in.seekg(0);
  if (!in.fail()) return true;
  in.clear();
  return false;
}

// Runs a shell command. Its status is shown as the command's exit code
// when it exited normally, as the raw wait status otherwise; a command
// that did not succeed is a failure.
void CConsoleUI::RunShell(const char* command, std::ostream& out) const {
  std::cout.flush();
  out.flush();
  int status = std::system(command);
  if (status != 0) {
    int shown =
        (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : status;
    ReportError(out) << "Exit status = " << shown << "\n";
  }
}

bool CConsoleUI::SetTableFormat(const std::string& name) {
  return ParseTableFormat(name, TableFormat);
}

std::ostream& CConsoleUI::SettingStream(std::ostream& out,
                                        bool fValueGiven) const {
  return fValueGiven ? GetRunContext().ProgressStream(out) : out;
}

std::ostream& CConsoleUI::RemarkStream(std::ostream& out) const {
  return TableFormat == ETableFormat::Text ? out : std::cerr;
}

// format [t]: shows the table format, after setting it when t is given.
// In a scripted run the format set is written back as a line beside the
// tables (standard error for csv and json), not into them.
void CConsoleUI::GetSetTableFormat(const char* parameters, std::ostream& out) {
  std::string name;
  std::istringstream(parameters) >> name;
  if (!name.empty() && !SetTableFormat(name)) {
    ReportError(out) << "Error: unknown table format '" << name
                     << "' (text, csv or json)\n";
    return;
  }
  const bool fGiven = !name.empty();
  std::ostream& shown =
      fGiven && GetRunContext().Scripted() ? RemarkStream(out) : out;
  SettingStream(shown, fGiven) << TableFormatName(TableFormat) << "\n";
}

// threads [n]: shows the number of threads, after setting it when n is
// given (0: all the machine's cores).
void CConsoleUI::GetSetThreads(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  const bool fGiven = !reader.AtEnd();
  unsigned n = ThreadSetting;
  reader.ReadUnsigned("n", n);
  if (Refused(reader, out)) return;
  if (!SetThreads(n)) {
    ReportError(out) << "Error: threads must be at most " << MaxThreads
                     << " (0 for all cores)\n";
    return;
  }
  SettingStream(out, fGiven) << ThreadSetting << "\n";
}

bool CConsoleUI::SetThreads(unsigned n) {
  if (n > MaxThreads) return false;
  ThreadSetting = n;
  return true;
}

unsigned CConsoleUI::GetThreads() const {
  return EffectiveThreads(ThreadSetting);
}

int CConsoleUI::ProcessCommand(const char* command, const char* parameters,
                               std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

int CConsoleUI::ProcessPgnFile(const char* fileName, std::istream& in,
                               std::ostream& out) {
  return ProcessCommand("readpgn", fileName, in, out);
}

void ReadLineToString(std::string& s, std::istream& in) {
  s.clear();
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return;
    if (c == '\n') return;
    if (c == '\r' && in.peek() == '\n') {
      in.get();
      return;
    }
    s += char(c);
  }
}
