// Command interface over the counts of one match, for engine testing: the
// score, Elo, normalized Elo and LOS of the games and of their pairs, and
// an SPRT. The counts are taken when the interface opens (or typed in), so
// the result set may change while it is open without changing them.
#ifndef ELORATE_CMATCHCUI_H
#define ELORATE_CMATCHCUI_H

#include <string>
#include <vector>

#include "console/CConsoleUI.h"
#include "match/MatchCounts.h"
#include "match/Sprt.h"

class CMatchCUI : public CConsoleUI {
 public:
  // One opponent of a gauntlet, by its name.
  struct COpponent {
    std::string name;
    CMatchCounts counts;
  };
  // What the counts are of: a player against an opponent, a player against
  // several (fGauntlet, with its opponents), or neither (counts typed in).
  struct CSubject {
    std::string player;
    std::string opponent;
    bool fGauntlet = false;
    std::vector<COpponent> vOpponent;
  };

  CMatchCUI(const CMatchCounts& counts, CSubject subject,
            CConsoleUI* parent = nullptr, int status = Modal);

  void PrintLocalPrompt(std::ostream& out) const override;
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;

  static const CParameterRange* Range(const char* name);

 private:
  struct Commands;

  CMatchCounts Counts;
  CSubject Subject;
  double Confidence = 0.95;
  bool fSprt = false;
  CSprtTest Test{0, 0, 0.05, 0.05, EEloModel::Normalized};

  void WriteSummary(std::ostream& out) const;
  void WriteSummaryText(std::ostream& out) const;
  void WriteGauntletText(std::ostream& out) const;
  void WriteRecords(std::ostream& out) const;
  void SetTrinomial(const char* parameters, std::ostream& out);
  void SetPentanomial(const char* parameters, std::ostream& out);
  void GetSetSprt(const char* parameters, std::ostream& out);
  void GetSetModel(const char* parameters, std::ostream& out);
  // The counts' subject after counts were typed in: no players.
  void ForgetSubject();
  bool ReadCounts(const char* parameters, const char* const* names, int n,
                  uint64_t* counts, std::ostream& out) const;
  std::string MatchTitle() const;
  double Quantile() const;
};

#endif
