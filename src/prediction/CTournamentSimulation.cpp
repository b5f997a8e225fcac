#include "prediction/CTournamentSimulation.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/FatalError.h"
#include "base/Interrupt.h"
#include "model/CBradleyTerry.h"
#include "prediction/CIndirectCompare.h"
#include "results/CResultSet.h"

namespace {
enum { Loss = 0, Draw = 1, Win = 2 };
}

CTournamentSimulation::CTournamentSimulation(const CBradleyTerry& model,
                                             const std::vector<double>& elo,
                                             const std::vector<double>& stdDev,
                                             int rounds, const int* score)
    : Model(model),
      vElo(elo),
      vStdDev(stdDev),
      Players(int(elo.size())),
      Rounds(rounds),
      tScore{score[0], score[1], score[2]},
      vPlayed(std::size_t(Players) * std::size_t(Players), 0),
      vPlayedPoints(Players, 0.0),
      vAppearances(Players, 0.0),
      Simulations(0),
      fExact(true),
      vRanking(Players),
      vSum(Players, 0.0),
      vSum2(Players, 0.0),
      vRankSum(Players, 0),
      vRankCount(std::size_t(Players) * std::size_t(Players), 0) {
  FATAL(vStdDev.size() != vElo.size());
  for (int p = 0; p < Players; p++) vRanking[p] = p;
}

void CTournamentSimulation::CountPlayedGames(const CResultSet& rs,
                                             std::ostream& out) {
  for (unsigned g = rs.GetGames(); g-- > 0;) {
    const unsigned w = rs.GetWhite(g);
    const unsigned b = rs.GetBlack(g);
    const unsigned c = rs.GetResult(g);
    FATAL(w >= unsigned(Players) || b >= unsigned(Players));
    int32_t& count = vPlayed[Index(b, w)];
    if (count < Rounds) {
      count++;
      vPlayedPoints[w] += tScore[c];
      vPlayedPoints[b] += tScore[2 - c];
      vAppearances[w]++;
      vAppearances[b]++;
    } else {
      out << "warning: more games than rounds\n";
    }
  }
}

// The points of a tournament are bounded by the games a player takes part
// in times the largest score in magnitude. When the squares of that bound,
// summed over every tournament, stay within 2^62, 64-bit integers hold
// every sum exactly.
bool CTournamentSimulation::SumsFitIn64Bits(int simulations) const {
  double maxScore = 0;
  for (int k = 0; k < 3; k++)
    maxScore = std::max(maxScore, std::fabs(double(tScore[k])));
  double bound = 0;
  for (int i = 0; i < Players; i++) {
    double games = vAppearances[i];
    for (int j = 0; j < Players; j++)
      if (j != i) {
        games += std::max(0.0, double(Rounds) - vPlayed[Index(j, i)]);
        games += std::max(0.0, double(Rounds) - vPlayed[Index(i, j)]);
      }
    bound = std::max(bound, games * maxScore);
  }
  return bound * bound * std::max(simulations, 1) <= 4611686018427387904.0;
}

void CTournamentSimulation::Simulate(int simulations,
                                     CRandom<uint32_t>& random) {
  fExact = SumsFitIn64Bits(simulations);
  if (fExact)
    Run<int64_t>(simulations, random);
  else
    Run<double>(simulations, random);
}

// T is the type of the points and of their sums: int64_t, exact, whenever
// the scores allow it, double otherwise.
template <class T>
void CTournamentSimulation::Run(int simulations, CRandom<uint32_t>& random) {
  Simulations = std::max(simulations, 0);
  std::vector<T> vPoints(Players), vTotal(Players, T(0)),
      vTotal2(Players, T(0));
  std::vector<double> vRating(Players);
  std::fill(vRankSum.begin(), vRankSum.end(), 0);
  std::fill(vRankCount.begin(), vRankCount.end(), 0);

  for (int s = 0; s < Simulations; s++) {
    CheckInterrupt();
    for (int i = 0; i < Players; i++) {
      vPoints[i] = T(vPlayedPoints[i]);
      vRating[i] = vElo[i];
    }
    for (int i = Players; --i >= 0;)
      vRating[i] += vStdDev[i] * random.NormalValue();
    PlayRemainingGames(vRating.data(), vPoints.data(), random);

    std::sort(vRanking.begin(), vRanking.end(),
              CIndirectCompare<T>(vPoints.data()));
    for (int p = 0; p < Players; p++) {
      vTotal[p] += vPoints[p];
      vTotal2[p] += vPoints[p] * vPoints[p];
    }
    for (int r = 0; r < Players; r++) {
      const int p = vRanking[r];
      vRankSum[p] += r;
      vRankCount[Index(p, r)]++;
    }
  }

  std::sort(vRanking.begin(), vRanking.end(),
            CIndirectCompare<T>(vTotal.data()));
  for (int p = 0; p < Players; p++) {
    vSum[p] = double(vTotal[p]);
    vSum2[p] = double(vTotal2[p]);
  }
}

// Every ordered pair (White i, Black j) plays the games it still lacks; the
// probabilities of a pair are computed once per tournament.
template <class T>
void CTournamentSimulation::PlayRemainingGames(
    const double* pdRating, T* pPoints, CRandom<uint32_t>& random) const {
  const T score[3] = {T(tScore[Loss]), T(tScore[Draw]), T(tScore[Win])};
  for (int i = Players; --i >= 0;)
    for (int j = Players; --j >= 0;) {
      if (j == i) continue;
      int32_t games = Rounds - vPlayed[Index(j, i)];
      if (games <= 0) continue;
      const double delta = pdRating[i] - pdRating[j];
      const double pW = Model.WinProbability(delta);
      const double pWL = pW + Model.LossProbability(delta);
      T white = 0, black = 0;
      for (; games > 0; games--) {
        // White's outcome: a win below pW, a loss below pW + pL, else a draw.
        const double u = random.UniformValue();
        const int outcome = u < pW ? Win : u < pWL ? Loss : Draw;
        white += score[outcome];
        black += score[2 - outcome];
      }
      pPoints[i] += white;
      pPoints[j] += black;
    }
}

// Adding 0 turns the -0 of no points times a negative multiplier into 0.
double CTournamentSimulation::Points(int p, double m) const {
  return vPlayedPoints[p] * m + 0.0;
}

float CTournamentSimulation::ExpectedPoints(int p, double m) const {
  return float(vSum[p] * m / Simulations) + 0.0f;
}

// Population standard deviation of the final points, in single precision
// as the mean; rounding cannot make the variance negative.
float CTournamentSimulation::StandardDeviation(int p, double m) const {
  const float e = ExpectedPoints(p, m);
  const float v = float(vSum2[p] * (m * m)) / float(Simulations) - e * e;
  return v > 0 ? std::sqrt(v) : 0.0f;
}

double CTournamentSimulation::ExpectedRank(int p) const {
  return double(vRankSum[p]) / Simulations + 1;
}

int CTournamentSimulation::Percentage(int p, int r) const {
  if (Simulations <= 0) return 0;
  return int(vRankCount[Index(p, r)] * 100.0 / Simulations + 0.5);
}
