// elorate: Elo ratings from game results, driven by command lines.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/Interrupt.h"
#include "console/CCommandLine.h"
#include "console/CLineEditor.h"
#include "console/CSafeOutputFile.h"
#include "console/CSourceChain.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

namespace {

// Exit status of a usage error: nothing was run.
const int UsageErrorStatus = 2;

// A person typing at a terminal gets line editing and a history; any other
// input is read as it comes.
std::unique_ptr<CLineEditorStream> LineEditorForTerminal(
    const CCommandLine& commandLine) {
  if (!commandLine.Sources().empty() || !CLineEditor::IsAvailable() ||
      !CLineEditor::StandardStreamsAreTerminals())
    return nullptr;
  return std::make_unique<CLineEditorStream>(
      CLineEditor::HistoryFileFromEnvironment());
}

bool ReadsStandardInputAsScript(const CCommandLine& commandLine) {
  for (const CCommandLine::SSource& s : commandLine.Sources())
    if (s.Kind == CCommandLine::StandardInput) return true;
  return false;
}

// 0 when every command succeeded and standard output took all it was given.
int RunStatus(const CRunContext& run) {
  std::cout.flush();
  return run.GetErrorCount() > 0 || !std::cout ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CCommandLine commandLine;
  if (!commandLine.Parse(argc, argv)) {
    std::cerr << commandLine.Error();
    return UsageErrorStatus;
  }
  if (commandLine.Help()) {
    std::cout << CCommandLine::Usage();
    return 0;
  }
  if (commandLine.Version()) {
    std::cout << "elorate " << ELORATE_VERSION << "\n";
    return 0;
  }
  std::string refused = CSourceChain::CheckScripts(commandLine.ScriptFiles());
  if (refused.empty() && ReadsStandardInputAsScript(commandLine))
    refused = CSourceChain::CheckStandardInput();
  if (!refused.empty()) {
    std::cerr << refused;
    return UsageErrorStatus;
  }

  InstallTemporaryFileCleanup();
  if (!commandLine.Quiet()) std::cout << "elorate " << ELORATE_VERSION << "\n";
  CResultSet rs;
  std::vector<std::string> vName;
  CResultSetCUI cui(rs, vName, nullptr, CConsoleUI::Modal);
  CRunContext& run = cui.GetRunContext();
  run.SetQuiet(commandLine.Quiet());
  run.SetStopOnFailure(commandLine.Bail());
  run.SetScripted(commandLine.AnyArgument());
  cui.SetPrompt(!commandLine.Quiet());
  if (commandLine.Echo()) run.SetEcho(&std::cout);
  cui.SetTableFormat(commandLine.Format());
  cui.SetThreads(commandLine.ThreadSetting());

  std::unique_ptr<CLineEditorStream> editor =
      LineEditorForTerminal(commandLine);
  std::istream& typed = editor ? *editor : std::cin;
  // A person at the terminal interrupts a command with Ctrl-C; for any
  // other input SIGINT ends the program.
  if (editor) EnableInterruption(true);
  // Without any option or argument: standard input alone, exit status 0.
  if (!commandLine.AnyArgument()) {
    if (editor) run.SetLineEditor(&typed, &editor->Editor());
    cui.MainLoop(typed, std::cout);
    return 0;
  }

  // A script named on the command line counts as being read for the whole
  // run, so that no redirection replaces it (before or while it runs).
  for (const std::string& script : commandLine.ScriptFiles())
    run.StartReading(FileIdentity::OfName(script));
  CSourceStream sources(typed.rdbuf());
  AddCommandLineSources(sources.Chain(), commandLine);
  if (editor) run.SetLineEditor(&sources, &editor->Editor());
  cui.MainLoop(sources, std::cout);
  return RunStatus(run);
}
