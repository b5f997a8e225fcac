// Command interface that predicts the final standings of a round robin: its
// own players and games, a rating and a spread per player taken from the
// rating interface's model, the scoring rules, and the simulation.
#ifndef ELORATE_CPREDICTIONCUI_H
#define ELORATE_CPREDICTIONCUI_H

#include <string>
#include <vector>

#include "console/CConsoleUI.h"
#include "results/CResultSet.h"

class CEloRatingCUI;
class CTournamentSimulation;

class CPredictionCUI : public CConsoleUI {
 public:
  CPredictionCUI(CEloRatingCUI& rating, int status = Modal);

  void PrintLocalPrompt(std::ostream& out) const override;
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;

 private:
  struct Commands;

  CEloRatingCUI& cuiRating;
  std::vector<double> vVariance;  // of each rating-interface player
  std::vector<double> vElo;       // of each tournament player
  std::vector<double> vStdDev;
  CResultSet rs;
  std::vector<std::string> vName;
  int Simulations;
  int Rounds;
  int tScore[3];  // points for a loss, a draw and a win
  double Multiplier;

  void EditResults(std::istream& in, std::ostream& out);
  void TakeOverRatings();
  void ListPlayers(std::ostream& out) const;
  // The accepted values of a setting (see the command table).
  static const CParameterRange* Range(const char* name);
  // elo and stddev: an entry of vElo or vStdDev.
  template <std::vector<double> CPredictionCUI::*pEntries>
  void GetSetEntry(const char* parameters, std::ostream& out);
  // lossscore, drawscore and winscore: an entry of tScore.
  template <int Result>
  void GetSetScore(const CCommandCall& call);
  void Simulate(const char* parameters, std::ostream& out) const;
  void PrintTable(const CTournamentSimulation& simulation,
                  std::ostream& out) const;
  void WriteStandingRecords(const CTournamentSimulation& simulation,
                            std::ostream& out) const;
};

#endif
