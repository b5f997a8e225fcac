#include "console/CConsoleUI.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

const char* const CConsoleUI::tszCommands[] = {
    "?", "x", "p", "child", "children", "echo", "!", "prompt", "myself", nullptr};

namespace {

const char szUniversalHelp[] =
    "\n"
    "Syntax for command lines\n"
    "~~~~~~~~~~~~~~~~~~~~~~~~\n"
    "_command_ _parameters_ [< _input_] [>[>] _output_] [;_comment_]\n"
    "\n"
    "Universal commands\n"
    "~~~~~~~~~~~~~~~~~~\n"
    "x ............... close this console interface\n"
    "p ............... go to the parent interface\n"
    "children ........ list children interfaces\n"
    "child <n> ....... select a child interface\n"
    "\n"
    "echo <params> ... repeat <params> to the output stream\n"
    "! [<command>] ... make a system call\n"
    "prompt [on|off] . show|hide the command prompt\n"
    "myself <n> ...... call recursively this interface <n> times\n"
    "\n";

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

// Command lines run inside commands (nested interfaces, myself) at most this
// deep, so that a script that opens itself ends with a message instead of
// overflowing the stack.
const int MaxNesting = 64;
int Nesting = 0;

// The input streams that a myself command is repeating at the moment.
std::vector<const std::istream*> vRepeated;

int ReadInt(const char* parameters, int value) {
  std::istringstream(parameters) >> value;
  return value;
}

}  // namespace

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
}

int CConsoleUI::MainLoop(std::istream& in, std::ostream& out) {
  int code;
  while ((code = EnterParseAndProcess(in, out, &std::cout)) == 0) {
  }
  return code;
}

// Reads one line of at most BufferSize characters into line (zero-terminated).
// A CR LF pair ends the line like a lone LF, as in text mode. Returns false
// when the input ends (or fails) before the line is complete.
static bool ReadCommandLine(std::istream& in, char* line) {
  int n = 0;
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

int CConsoleUI::EnterParseAndProcess(std::istream& in, std::ostream& out,
                                     std::ostream* pDefaultOut) {
  if (fPrompt) {
    PrintPrompt(out);
    out << ">";
  }
  out.flush();
  if (in.eof()) return 1;

  char line[BufferSize + 1];
  if (!ReadCommandLine(in, line)) return 1;

  const char *command, *parameters, *input, *output;
  Parse(line, command, parameters, input, output);
  if (*command == 0) return 0;

  std::istream* pin = &in;
  std::unique_ptr<std::ifstream> inFile;
  bool run = true;
  if (input != nullptr) {
    if (*input == 0) {
      pin = &std::cin;
    } else {
      inFile.reset(new std::ifstream);
      if (!OpenInputFile(*inFile, input)) {
        out << "Error: could not open input stream: " << input << "\n";
        out.flush();
        run = false;
      }
      pin = inFile.get();
    }
  }

  std::ostream* pout = &out;
  std::unique_ptr<std::ofstream> outFile;
  if (output != nullptr) {
    if (*output == 0) {
      pout = pDefaultOut;
    } else {
      if (*output == '>')
        outFile.reset(new std::ofstream(FileName(output + 1), std::ios::app));
      else
        outFile.reset(new std::ofstream(FileName(output), std::ios::trunc));
      if (!outFile->is_open()) {
        out << "Error: could not open output stream: " << output << "\n";
        out.flush();
        return 0;
      }
      pout = outFile.get();
    }
  }

  int code = 0;
  if (run && Nesting >= MaxNesting) {
    *pout << "Error: commands nested too deeply\n";
  } else if (run) {
    Nesting++;
    code = ProcessCommand(command, parameters, *pin, *pout);
    Nesting--;
    pout->flush();
  }
  return code;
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
  out << "Unknown command: " << command << "\n";
  out << "type '?' for help\n";
}

int CConsoleUI::OpenChild(int n, std::istream& in, std::ostream& out) {
  if (n < 1 || std::size_t(n) > listChildren.GetSize()) {
    out << "Error: no child having number " << n << ".\n";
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

CConsoleUI& CConsoleUI::Root() {
  CConsoleUI* p = this;
  while (p->pcuiParent != nullptr) p = p->pcuiParent;
  return *p;
}

const CConsoleUI& CConsoleUI::Root() const {
  const CConsoleUI* p = this;
  while (p->pcuiParent != nullptr) p = p->pcuiParent;
  return *p;
}

std::ostream& CConsoleUI::ReportError(std::ostream& out) {
  Root().fCommandFailed = true;
  return out;
}

bool CConsoleUI::CommandFailed() const { return Root().fCommandFailed; }

void CConsoleUI::ClearCommandFailed() { Root().fCommandFailed = false; }

int CConsoleUI::ArrayLookup(const char* word, const char* const* table) {
  for (int i = 0; table[i] != nullptr; i++)
    if (std::strcmp(word, table[i]) == 0) return i;
  return -1;
}

const char* CConsoleUI::SetFlag(int& flag, const char* parameters) {
  if (std::strcmp(parameters, "on") == 0) flag = 1;
  else if (std::strcmp(parameters, "off") == 0) flag = 0;
  return flag ? "on\n" : "off\n";
}

// Repeating an input that is already being repeated would run it again from
// within itself, without end.
void CConsoleUI::RunMyself(int n, std::istream& in, std::ostream& out) {
  if (n <= 0) return;
  if (std::find(vRepeated.begin(), vRepeated.end(), &in) != vRepeated.end()) {
    out << "Error: myself is already repeating this input\n";
    return;
  }
  vRepeated.push_back(&in);
  int fOldPrompt = fPrompt;
  fPrompt = 0;
  for (int i = 0; i < n; i++) {
    MainLoop(in, out);
    if (i + 1 < n) {
      in.clear();
      in.seekg(0);
    }
  }
  fPrompt = fOldPrompt ? 1 : 0;
  vRepeated.pop_back();
}

// Runs a shell command. Its status is shown as the command's exit code
// when it exited normally, as the raw wait status otherwise.
void CConsoleUI::RunShell(const char* command, std::ostream& out) const {
  std::cout.flush();
  out.flush();
  int status = std::system(command);
  if (status != 0) {
    int shown = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status)
                                                    : status;
    out << "Exit status = " << shown << "\n";
  }
}

int CConsoleUI::ProcessCommand(const char* command, const char* parameters,
                               std::istream& in, std::ostream& out) {
  switch (ArrayLookup(command, tszCommands)) {
    case 0:  // ?
      out << szUniversalHelp;
      return 0;
    case 1:  // x
      if (Status == Permanent) {
        out << "Error: impossible to close a permanent interface\n";
        return 0;
      }
      return 1;
    case 2:  // p
      if (Status == Modal) {
        out << "Error: parent not accessible to modal interfaces\n";
        return 0;
      }
      return 2;
    case 3:  // child
      OpenChild(ReadInt(parameters, 0), in, out);
      return 0;
    case 4:  // children
      for (std::size_t j = 0; j < listChildren.GetSize(); j++) {
        out << " " << j + 1 << ": ";
        listChildren.At(j)->PrintLocalPrompt(out);
        out << "\n";
      }
      return 0;
    case 5:  // echo
      out << parameters << "\n";
      return 0;
    case 6:  // !
      RunShell(parameters, out);
      return 0;
    case 7:  // prompt
      out << SetFlag(fPrompt, parameters);
      return 0;
    case 8:  // myself
      RunMyself(ReadInt(parameters, 1), in, out);
      return 0;
    default:
      PrintErrorMessage(out, command);
      return 0;
  }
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
