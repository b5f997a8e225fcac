// Command interface that shows one distribution: its bounds at any
// confidence, its most likely value and its whole table.
#ifndef ELORATE_CCDISTRIBUTIONCUI_H
#define ELORATE_CCDISTRIBUTIONCUI_H

#include "console/CConsoleUI.h"
#include "distribution/CCDistribution.h"

class CCDistributionCUI : public CConsoleUI {
 public:
  // The distribution is not owned and must outlive the interface.
  CCDistributionCUI(const CCDistribution& distribution,
                    CConsoleUI* parent = nullptr, int status = Modal);

  void PrintLocalPrompt(std::ostream& out) const override;
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;

 private:
  struct Commands;

  const CCDistribution& Distribution;

  void WriteLowerBound(const char* parameters, std::ostream& out) const;
  void WriteUpperBound(const char* parameters, std::ostream& out) const;
  void WriteMostLikely(std::ostream& out) const;
  void WriteTable(std::ostream& out) const;
  bool ReadConfidence(const char* parameters, double& confidence,
                      std::ostream& out) const;
};

#endif
