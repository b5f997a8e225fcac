#include "distribution/CCDistributionCUI.h"

#include <sstream>

const char* const CCDistributionCUI::tszCommands[] = {
    "?", "lower", "upper", "mostlikely", "write", nullptr};

namespace {

enum { IDC_Help, IDC_Lower, IDC_Upper, IDC_MostLikely, IDC_Write };

const char szHelp[] =
    "Distribution commands\n"
    "~~~~~~~~~~~~~~~~~~~~~\n"
    "lower [c] ....... lower bound (c=confidence, default=0.95)\n"
    "upper [c] ....... upper bound\n"
    "mostlikely ...... most likely value\n"
    "write ........... write complete distribution\n";

// The confidence of a bound: 0.95 when no parameter is given.
double ReadConfidence(const char* parameters) {
  double c = 0.95;
  std::istringstream(parameters) >> c;
  return c;
}

}  // namespace

CCDistributionCUI::CCDistributionCUI(const CCDistribution& distribution,
                                     CConsoleUI* parent, int status)
    : CConsoleUI(parent, status), Distribution(distribution) {}

void CCDistributionCUI::PrintLocalPrompt(std::ostream& out) const {
  out << "Distribution";
}

int CCDistributionCUI::ProcessCommand(const char* command,
                                      const char* parameters,
                                      std::istream& in, std::ostream& out) {
  switch (ArrayLookup(command, tszCommands)) {
    case IDC_Help:
      CConsoleUI::ProcessCommand(command, parameters, in, out);
      out << szHelp;
      return 0;
    case IDC_Lower:
      out << Distribution.GetLowerValue(ReadConfidence(parameters)) << "\n";
      return 0;
    case IDC_Upper:
      out << Distribution.GetUpperValue(ReadConfidence(parameters)) << "\n";
      return 0;
    case IDC_MostLikely:
      out << Distribution.GetMostLikelyValue() << "\n";
      return 0;
    case IDC_Write:
      WriteTable(out);
      return 0;
    default:
      return CConsoleUI::ProcessCommand(command, parameters, in, out);
  }
}

void CCDistributionCUI::WriteTable(std::ostream& out) const {
  for (int j = 0; j < int(Distribution.vProbability.size()); j++)
    out << Distribution.IndexToValue(j) << " " << Distribution.vProbability[j]
        << "\n";
}
