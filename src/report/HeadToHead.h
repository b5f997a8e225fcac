// One player's results against each of his opponents, with the rating
// difference to each, its standard deviation and the likelihood that the
// player is the stronger, computed apart from their printing.
//
//   CHeadToHeadSource source{results, model,  names,  scale, pCovariance,
//                            vLower,  vUpper, level,  "variance"};
//   const CHeadToHead table = HeadToHead(source, player);  // one player
//   const CHeadToHead pair = HeadToHeadPair(source, a, b);  // one row
//   for (const CHeadToHeadRow& row : table.vRow) ... row.Diff, row.Sd ...
//
// The rating interface gives its source (CEloRatingCUI::HeadToHeadSource):
// the model's covariance while it stands for the current ratings, and its
// intervals named by the command that computed them.
//
// The standard deviation of a difference comes from the covariance when
// one computed for the current ratings is given: sqrt(var_p + var_o -
// 2 cov_po), and the LOS is then the model's likelihood of superiority
// from that covariance, the entry the los command shows. Without it, it
// comes from the current intervals and is approximate: the deviation of
// a player is the mean of his two half-widths over the normal quantile of
// their level (NormInv), and the difference's is sqrt(sd_p^2 + sd_o^2),
// the LOS then Phi(diff / sd). Without either, both are undefined (NaN),
// and so they are for a player without games, and for two players of
// groups that never met unless anchors place both groups.
// Ratings and deviations in the rows are on the displayed scale.
#ifndef ELORATE_HEADTOHEAD_H
#define ELORATE_HEADTOHEAD_H

#include <iosfwd>
#include <string>
#include <vector>

#include "report/CTableWriter.h"

class CBradleyTerry;
class CCondensedResults;
class CMatrix;

// Where the standard deviations of a table come from.
enum class EHeadToHeadSd {
  Covariance,  // the covariance of the current ratings: exact
  Intervals,   // the current intervals: approximate
  None         // no intervals were computed: undefined
};

// What the tables are computed from; everything must outlive the call.
struct CHeadToHeadSource {
  // The games condensed, as the model fits them: only their real games
  // are counted, the prior's virtual draws left out.
  const CCondensedResults& Results;
  const CBradleyTerry& Model;  // ratings, on the model's scale
  const std::vector<std::string>& vName;
  double EloScale;  // a displayed difference is the model's times this
  // The covariance computed for the current ratings (model scale), or
  // nullptr when there is none.
  const CMatrix* pCovariance;
  // The current intervals: distances down and up to the bounds (model
  // scale), their level, and the command that computed them ("variance",
  // "covariance", ...); an empty name when none were computed.
  const std::vector<double>& vLower;
  const std::vector<double>& vUpper;
  double IntervalConfidence;
  std::string sIntervals;

  EHeadToHeadSd SdSource() const;
};

// The player's real games against one opponent, from the player's side.
struct CHeadToHeadRow {
  int Opponent;
  std::string Name;
  int Games;
  int Wins;
  int Losses;
  int Draws;
  double Score;  // the player's points over the games, 0 to 1; NaN without
  double Diff;   // displayed rating of the player minus the opponent's
  double Sd;     // standard deviation of Diff; NaN when undefined
  double Los;    // probability that the player is stronger; NaN likewise
};

struct CHeadToHead {
  int Player;
  EHeadToHeadSd SdSource;
  // With Intervals, the intervals used and their level; else empty and
  // NaN.
  std::string sIntervals;
  double IntervalConfidence;
  // One row per opponent, the strongest first, equal ratings by number.
  std::vector<CHeadToHeadRow> vRow;

  bool IsApproximate() const { return SdSource == EHeadToHeadSd::Intervals; }
};

CHeadToHead HeadToHead(const CHeadToHeadSource& source, int player);

// Player a's table with the one row of player b (a != b), the row b has in
// HeadToHead(source, a) when they met; when they never met, Games is 0 and
// the difference and its deviation are still given.
CHeadToHead HeadToHeadPair(const CHeadToHeadSource& source, int a, int b);

// player,player_name,opponent,opponent_name,games,wins,losses,draws,score,
// diff,sd,los,sd_from,intervals,interval_confidence: one record per row;
// sd_from is "covariance", "intervals" or "none", intervals and
// interval_confidence those used (empty, null, unless from intervals).
// An undefined sd or los is empty (null).
void WriteHeadToHeadRecords(std::ostream& out, ETableFormat format,
                            const CHeadToHead& table,
                            const std::vector<std::string>& vName);

// The half-width of the difference's interval at the confidence level:
// NormInv(confidence) standard deviations, as the covariance intervals.
double HalfWidth(const CHeadToHeadRow& row, double confidence);

// The one row of HeadToHeadPair as one record: the fields above, then
// confidence and half_width.
void WriteComparisonRecord(std::ostream& out, ETableFormat format,
                           const CHeadToHead& pair, double confidence,
                           const std::vector<std::string>& vName);

#endif
