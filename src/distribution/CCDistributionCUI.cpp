#include "distribution/CCDistributionCUI.h"

#include <sstream>

namespace {

// The confidence of a bound: 0.95 when no parameter is given.
double ReadConfidence(const char* parameters) {
  double c = 0.95;
  std::istringstream(parameters) >> c;
  return c;
}

}  // namespace

struct CCDistributionCUI::Commands {
  using UI = CCDistributionCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?",
       [](UI& ui, const CCommandCall& c) { return ui.AnswerHelp<Commands>(c); },
       nullptr},
      {"lower",
       [](UI& ui, const CCommandCall& c) {
         c.out << ui.Distribution.GetLowerValue(ReadConfidence(c.parameters))
               << "\n";
         return 0;
       },
       "lower [c] ....... lower bound (c=confidence, default=0.95)"},
      {"upper",
       [](UI& ui, const CCommandCall& c) {
         c.out << ui.Distribution.GetUpperValue(ReadConfidence(c.parameters))
               << "\n";
         return 0;
       },
       "upper [c] ....... upper bound"},
      {"mostlikely",
       [](UI& ui, const CCommandCall& c) {
         c.out << ui.Distribution.GetMostLikelyValue() << "\n";
         return 0;
       },
       "mostlikely ...... most likely value"},
      {"write",
       [](UI& ui, const CCommandCall& c) {
         ui.WriteTable(c.out);
         return 0;
       },
       "write ........... write complete distribution"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Distribution commands";
  static constexpr const char* tszHelpOrder[] = {"lower", "upper",
                                                 "mostlikely", "write"};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");
};

CCDistributionCUI::CCDistributionCUI(const CCDistribution& distribution,
                                     CConsoleUI* parent, int status)
    : CConsoleUI(parent, status), Distribution(distribution) {}

void CCDistributionCUI::PrintLocalPrompt(std::ostream& out) const {
  out << "Distribution";
}

int CCDistributionCUI::ProcessCommand(const char* command,
                                      const char* parameters,
                                      std::istream& in, std::ostream& out) {
  if (const auto* entry = FindCommand<Commands>(command))
    return entry->pHandler(*this, {parameters, in, out});
  return CConsoleUI::ProcessCommand(command, parameters, in, out);
}

void CCDistributionCUI::WriteTable(std::ostream& out) const {
  for (int j = 0; j < int(Distribution.vProbability.size()); j++)
    out << Distribution.IndexToValue(j) << " " << Distribution.vProbability[j]
        << "\n";
}
