#include "distribution/CCDistributionCUI.h"


struct CCDistributionCUI::Commands {
  using UI = CCDistributionCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?",
       [](UI& ui, const CCommandCall& c) { return ui.AnswerHelp<Commands>(c); },
       nullptr},
      {"lower",
       [](UI& ui, const CCommandCall& c) {
         double confidence = 0.95;
         if (ui.ReadConfidence(c.parameters, confidence, c.out))
           c.out << ui.Distribution.GetLowerValue(confidence) << "\n";
         return 0;
       },
       "lower [c] ....... lower bound (c=confidence, default=0.95)"},
      {"upper",
       [](UI& ui, const CCommandCall& c) {
         double confidence = 0.95;
         if (ui.ReadConfidence(c.parameters, confidence, c.out))
           c.out << ui.Distribution.GetUpperValue(confidence) << "\n";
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
  // The confidence of a bound: 0 gives the median, 1 the ends of the grid.
  static constexpr CParameterRange tRange[] = {
      {"confidence", 0, true, 1, true, "a fraction is expected, e.g. 0.95",
       1, 100},
      {nullptr, 0, false, 0, false, nullptr, 0, 0},
  };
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

// 0.95 when no parameter is given.
bool CCDistributionCUI::ReadConfidence(const char* parameters,
                                       double& confidence,
                                       std::ostream& out) const {
  CParameterReader reader(parameters);
  reader.ReadDouble("c", confidence);
  return !Refused(reader, out) &&
         CheckRange(&Commands::tRange[0], confidence, out);
}
