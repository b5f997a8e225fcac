// Monte Carlo simulation of a round robin: the games already played are
// counted once, then each simulated tournament draws every player's true
// strength around its rating, plays the games the schedule still lacks with
// the rating model's probabilities and ranks the players.
#ifndef ELORATE_CTOURNAMENTSIMULATION_H
#define ELORATE_CTOURNAMENTSIMULATION_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "prediction/CRandom.h"

class CBradleyTerry;
class CResultSet;

class CTournamentSimulation {
 public:
  // elo and stdDev hold one entry per player; score is indexed by a
  // player's own outcome: 0 loss, 1 draw, 2 win. The model supplies the
  // result probabilities.
  CTournamentSimulation(const CBradleyTerry& model,
                        const std::vector<double>& elo,
                        const std::vector<double>& stdDev, int rounds,
                        const int* score);

  // Counts the games of rs, from the last to the first, up to `rounds` per
  // ordered pair, and their points; writes a warning for every game beyond.
  void CountPlayedGames(const CResultSet& rs, std::ostream& out);

  // Plays `simulations` tournaments (nothing when it is not positive) and
  // sorts the ranking by the sums of final points, the larger first.
  void Simulate(int simulations, CRandom<uint32_t>& random);

  int GetPlayers() const { return Players; }
  int GetSimulations() const { return Simulations; }
  int GetRanked(int r) const { return vRanking[r]; }
  double GetPlayedPoints(int p) const { return vPlayedPoints[p]; }
  double GetSumOfPoints(int p) const { return vSum[p]; }
  double GetSumOfSquares(int p) const { return vSum2[p]; }
  int64_t GetRankSum(int p) const { return vRankSum[p]; }
  int32_t GetRankCount(int p, int r) const { return vRankCount[Index(p, r)]; }
  // True when the sums were accumulated in 64-bit integers, exactly; false
  // when the scores could exceed them and double precision was used.
  bool IsExact() const { return fExact; }

  // Figures of one player, points shown times the multiplier m.
  double Points(int p, double m) const;
  float ExpectedPoints(int p, double m) const;
  float StandardDeviation(int p, double m) const;
  double ExpectedRank(int p) const;
  int Percentage(int p, int r) const;  // of tournaments finished at rank r

 private:
  const CBradleyTerry& Model;
  const std::vector<double> vElo;
  const std::vector<double> vStdDev;
  const int Players;
  const int Rounds;
  const int tScore[3];

  // Entry Index(b, w): games of White w against Black b already counted.
  std::vector<int32_t> vPlayed;
  // Points already scored, and games each player takes part in (played
  // and still to play) in one tournament: the bound of its points.
  std::vector<double> vPlayedPoints;
  std::vector<double> vAppearances;

  int Simulations;
  bool fExact;
  std::vector<int> vRanking;
  std::vector<double> vSum;
  std::vector<double> vSum2;
  std::vector<int64_t> vRankSum;
  std::vector<int32_t> vRankCount;  // Index(p, r): tournaments p ended r-th

  std::size_t Index(int a, int b) const {
    return std::size_t(a) * std::size_t(Players) + std::size_t(b);
  }
  bool SumsFitIn64Bits(int simulations) const;
  template <class T>
  void Run(int simulations, CRandom<uint32_t>& random);
  template <class T>
  void PlayRemainingGames(const double* pdRating, T* pPoints,
                          CRandom<uint32_t>& random) const;
};

#endif
