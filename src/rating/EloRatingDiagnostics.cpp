// Diagnostics of the rating interface: result probabilities, the
// log-likelihood, observed against predicted results by rating difference,
// the draw rate by rating level, and one pair's head-to-head record.
#include <cmath>
#include <sstream>
#include <vector>

#include "model/ModelChecks.h"
#include "rating/CEloRatingCUI.h"

namespace {

// Every number is followed by a space.
void WritePlotLine(std::ostream& out, const CResultInterval& k) {
  out << k.MeanDelta << ' ' << k.Games << ' ' << k.LossRate << ' ' << k.DrawRate
      << ' ' << k.WinRate << ' ' << k.Score << ' ' << k.PredictedLoss << ' '
      << k.PredictedDraw << ' ' << k.PredictedWin << ' ' << k.PredictedScore
      << ' ' << k.Logistic << ' ' << k.LossLow << ' ' << k.DrawLow << ' '
      << k.WinLow << ' ' << k.LossHigh << ' ' << k.DrawHigh << ' ' << k.WinHigh
      << ' ' << k.WinLossShare << ' ' << k.DrawSquareShare << ' ' << k.DrawShare
      << ' ' << "\n";
}

void WriteCounts(std::ostream& out, const CCondensedResult& e) {
  out << "w_ij = " << e.w_ij << "\n"
      << "d_ij = " << e.d_ij << "\n"
      << "l_ij = " << e.l_ij << "\n"
      << "w_ji = " << e.w_ji << "\n"
      << "d_ji = " << e.d_ji << "\n"
      << "l_ji = " << e.l_ji << "\n";
}

}  // namespace

// p <w> <b> <r>: probability of result r between White w and Black b.
void CEloRatingCUI::PrintProbability(const char* parameters,
                                     std::ostream& out) const {
  double w = 0, b = 0;
  int r = 0;
  CParameterReader reader(parameters);
  reader.ReadDouble("w", w);
  reader.ReadDouble("b", b);
  reader.ReadInt("r", r);
  if (Refused(reader, out)) return;
  out << "White Elo: " << w << "\n"
      << "Black Elo: " << b << "\n"
      << "Result: " << r << "\n"
      << Model.ResultProbability(w - b, r) << "\n";
}

void CEloRatingCUI::PrintLikelihood(std::ostream& out) const {
  out << Model.LogLikelihood() << "\n";
}

// plotres [i] [M]: the games in i intervals of equal width over (-M, M) of
// the rating difference, observed result rates against the model's.
void CEloRatingCUI::PlotResults(const char* parameters, std::ostream& out) {
  int intervals = 21;
  double M = 500;
  CParameterReader reader(parameters);
  reader.ReadInt("i", intervals);
  reader.ReadDouble("M", M);
  if (Refused(reader, out)) return;
  if (intervals < 0) {
    ReportError(out) << "Error: the number of intervals must not be negative\n";
    return;
  }
  // No interval can receive a game, whatever the range.
  if (intervals == 0) return;
  if (!(M > 0 && std::isfinite(M))) {
    ReportError(out)
        << "Error: the maximum rating difference must be positive\n";
    return;
  }
  for (const CResultInterval& k :
       ResultIntervals(ResultSet, Model, intervals, M, Confidence))
    WritePlotLine(out, k);
}

// plotdraw [n] [d]: the draw rate of the games between players less than d
// apart, in groups of n games from the strongest pairs to the weakest.
void CEloRatingCUI::PlotDraws(const char* parameters, std::ostream& out) {
  int n = 100;
  double d = 100;
  CParameterReader reader(parameters);
  reader.ReadInt("n", n);
  reader.ReadDouble("d", d);
  if (Refused(reader, out)) return;
  if (n <= 0) {
    ReportError(out)
        << "Error: the number of games per group must be positive\n";
    return;
  }

  const CDrawRatePlot plot(ResultSet, Model.velo, d);
  Notice() << plot.GetKeptGames() << " games left after filtering\n";
  if (plot.CountGroups(n) == 0) return;
  // The resolution, checked when it was set, is at least 1.
  for (const CDrawRateGroup& g : plot.Groups(n, Resolution, Confidence))
    out << g.MeanRating << " " << g.DrawRate << " " << g.Lower << " " << g.Upper
        << "\n";
}

// pairstats i j: the head-to-head record of players i and j, and the rating
// difference their own games (with their share of the prior) give alone.
void CEloRatingCUI::PrintPairStatistics(const char* parameters,
                                        std::ostream& out) {
  int i = 0, j = 0;
  CParameterReader reader(parameters);
  reader.ReadPlayer("i", vName, i);
  reader.ReadPlayer("j", vName, j);
  if (Refused(reader, out)) return;
  const int N = GetPlayers();
  if (0 <= i && i < N && 0 <= j && j < N && i != j) {
    out << "-- pairstats between i = " << i << ", and j = " << j << "\n"
        << "Name[i] = " << vName[i] << "\n"
        << "Name[j] = " << vName[j] << "\n"
        << "elo[i] - elo[j] = " << (Model.velo[i] - Model.velo[j]) * EloScale
        << "\n";
  } else {
    ReportError(out) << "error: bad player numbers\n";
  }

  const CPairStatistics pair =
      PairStatistics(ResultSet, CondensedResults, Model, i, j);
  out << "Games = " << pair.Games << "\n";
  if (pair.Games == 0) return;
  WriteCounts(out, pair.Counts);
  if (pair.fFitted)
    out << "elo[i] - elo[j] = " << pair.OwnDifference * EloScale << "\n";
}
