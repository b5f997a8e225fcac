/*
 * Answers questions about one distribution that it only reads. A command word is looked up in the
 * table of Commands, which ties it to a handler and a help line. The two bound handlers first pass
 * their parameter through ReadConfidence and print a number only when it accepts the value; the
 * other handlers print straight from the distribution.
 */
#include "distribution/CCDistributionCUI.h"

struct CCDistributionCUI::Commands {
  using UI = CCDistributionCUI;
  // The entry for "?" has no help line, so it is absent from tszHelpOrder.
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
      {"lower", Run<&UI::WriteLowerBound>,
       "lower [c] ....... lower bound (c=confidence, default=0.95)"},
      {"upper", Run<&UI::WriteUpperBound>, "upper [c] ....... upper bound"},
      {"mostlikely", Run<&UI::WriteMostLikely>,
       "mostlikely ...... most likely value"},
      {"write", Run<&UI::WriteTable>,
       "write ........... write complete distribution"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Distribution commands";
  // The confidence of a bound: 0 gives the median, 1 the ends of the grid.
  static constexpr CParameterRange tRange[] = {
      {"confidence", 0, true, 1, true, "a fraction is expected, e.g. 0.95", 1,
       100},
      {nullptr, 0, false, 0, false, nullptr, 0, 0},
  };
  // A new command with a help line must be listed here too, or the assertion below stops the
  // build.
  static constexpr const char* tszHelpOrder[] = {"lower", "upper", "mostlikely",
                                                 "write"};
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
                                      const char* parameters, std::istream& in,
                                      std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

void CCDistributionCUI::WriteLowerBound(const char* parameters,
                                        std::ostream& out) const {
  // Stays in force when no parameter is given. It leaves a tail of (1 - 0.95) / 2 = 0.025 below
  // the bound, found by walking up from point 0.
  double confidence = 0.95;
  if (ReadConfidence(parameters, confidence, out))
    out << Distribution.GetLowerValue(confidence) << "\n";
}

void CCDistributionCUI::WriteUpperBound(const char* parameters,
                                        std::ostream& out) const {
  // The same 0.025 tail as for the lower bound, but walked down from the last point.
  double confidence = 0.95;
  if (ReadConfidence(parameters, confidence, out))
    out << Distribution.GetUpperValue(confidence) << "\n";
}

void CCDistributionCUI::WriteMostLikely(std::ostream& out) const {
  out << Distribution.GetMostLikelyValue() << "\n";
}

void CCDistributionCUI::WriteTable(std::ostream& out) const {
  // The length of the vector is used rather than Size, which may be negative; the vector is then
  // empty and nothing is written.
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
  // The range is checked only once the reader has not been refused, so a confidence is accepted
  // only when both tests pass.
  return !Refused(reader, out) &&
         CheckRange(&Commands::tRange[0], confidence, out);
}
