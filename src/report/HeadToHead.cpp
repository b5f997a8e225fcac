/*
 * Builds a player's table of opponents and writes it as records. EmptyTable notes where the
 * deviations come from, PairRow then makes a row per opponent: AddCounts fills in the games, and
 * AddDifference the rating difference, its deviation and the likelihood of superiority. NaN stands
 * for an undefined value from there to the writer, which turns it into an empty field or null.
 * HeadToHead and HeadToHeadPair share PairRow, so a pair that met gets the same row from both.
 */
#include "report/HeadToHead.h"

#include <cmath>
#include <limits>

#include "distribution/NormInv.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/CMatrix.h"
#include "model/PlayerGroups.h"
#include "model/RatingAnchor.h"
#include "model/RatingList.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Counts of the player's real games against one opponent, from his side:
// the entry's _ij counts have him as White, whose results they are.
void AddCounts(const CCondensedResult& e, CHeadToHeadRow& row) {
  // His games as Black are in the _ji counts, where a loss for White is his win. With w_ij 3, l_ji
  // 2, one loss and two draws he has 5 wins and scores (5 + 1) / 8 = 0.75.
  row.Games = e.Games;
  row.Wins = int(e.w_ij + e.l_ji);
  row.Losses = int(e.l_ij + e.w_ji);
  row.Draws = int(e.d_ij + e.d_ji);
  row.Score = e.Games > 0 ? (row.Wins + 0.5 * row.Draws) / e.Games : NaN;
}

// A player's standard deviation from his interval, on the model's scale.
double IntervalSd(const CHeadToHeadSource& source, int player) {
  // The two distances can differ, so their mean is used: 30 down and 50 up count as 40. The result
  // stays on the model's scale until AddDifference multiplies by EloScale.
  const double halfWidth =
      (source.vLower[size_t(player)] + source.vUpper[size_t(player)]) / 2;
  return halfWidth / NormInv(source.IntervalConfidence);
}

// Whether the ratings of two players who never met can be compared: those
// of one group can, and those of groups placed by anchors, as in the
// covariance.
bool AreComparable(const CHeadToHeadSource& source, int a, int b) {
  // The groups are searched anew on each call, which AddDifference makes only for a pair without
  // games. Across two groups both players need an anchored group; one is not enough.
  const CPlayerGroups groups = FindPlayerGroups(source.Results);
  if (groups.vGroup[size_t(a)] == groups.vGroup[size_t(b)]) return true;
  const CAnchorRoles roles =
      FindAnchorRoles(source.Results, source.Model.vAnchor);
  return roles.vAnchoredGroup[size_t(a)] && roles.vAnchoredGroup[size_t(b)];
}

// The difference and its uncertainty. A player without games is compared
// with no one, as in the likelihoods of superiority.
void AddDifference(const CHeadToHeadSource& source, int a, int b,
                   CHeadToHeadRow& row) {
  const CBradleyTerry& model = source.Model;
  row.Diff = (model.velo[size_t(a)] - model.velo[size_t(b)]) * source.EloScale;
  // Set before the first exit, so that each path that computes nothing leaves both undefined while
  // Diff is still given.
  row.Sd = row.Los = NaN;
  const CCondensedResults& crs = source.Results;
  if (crs.GetOpponents(a) == 0 || crs.GetOpponents(b) == 0) return;
  switch (source.SdSource()) {
    case EHeadToHeadSd::Covariance: {
      // SdSource returns Covariance only for a pointer that is not null. Players whose estimates
      // move together have a surer difference: variances of 400 and 500 with a covariance of 100
      // give 700, not 900.
      const CMatrix& c = *source.pCovariance;
      const double v =
          c.Element(a, a) + c.Element(b, b) - c.Element(a, b) - c.Element(b, a);
      row.Sd = std::sqrt(v) * source.EloScale;
      row.Los = model.LikelihoodOfSuperiority(c, a, b);
      break;
    }
    case EHeadToHeadSd::Intervals: {
      // Players who met are in one group, so the search is skipped for them. This relies on Games
      // being filled in before the call.
      if (row.Games == 0 && !AreComparable(source, a, b)) break;
      const double sa = IntervalSd(source, a), sb = IntervalSd(source, b);
      row.Sd = std::sqrt(sa * sa + sb * sb) * source.EloScale;
      // This is the normal distribution function at Diff / Sd: 0.5 for equal ratings, about 0.84
      // when Diff equals Sd. Both are on the displayed scale, which therefore cancels out.
      row.Los = std::erfc(-row.Diff / (row.Sd * std::sqrt(2.0))) / 2;
      break;
    }
    case EHeadToHeadSd::None: break;
  }
}

// A table without rows yet.
CHeadToHead EmptyTable(const CHeadToHeadSource& source, int player) {
  CHeadToHead table{player, source.SdSource(), "", NaN, {}};
  if (table.SdSource == EHeadToHeadSd::Intervals) {
    table.sIntervals = source.sIntervals;
    table.IntervalConfidence = source.IntervalConfidence;
  }
  return table;
}

CHeadToHeadRow PairRow(const CHeadToHeadSource& source, int a, int b) {
  // The values follow the member order of CHeadToHeadRow. A pair that never met keeps these zero
  // counts and the NaN score, as the loop below finds no entry.
  CHeadToHeadRow row{b, source.vName[size_t(b)], 0, 0, 0, 0, NaN, 0, NaN, NaN};
  const CCondensedResults& crs = source.Results;
  for (int k = 0; k < crs.GetOpponents(a); k++)
    if (crs.GetRealResult(a, k).Opponent == b)
      AddCounts(crs.GetRealResult(a, k), row);
  AddDifference(source, a, b, row);
  return row;
}

const char* SdSourceName(EHeadToHeadSd source) {
  switch (source) {
    case EHeadToHeadSd::Covariance: return "covariance";
    case EHeadToHeadSd::Intervals: return "intervals";
    case EHeadToHeadSd::None: break;
  }
  return "none";
}

// The order must be that of the calls in WriteRow, because CTableWriter matches names to values by
// position alone.
std::vector<std::string> RowFields() {
  return {"player",        "player_name", "opponent",
          "opponent_name", "games",       "wins",
          "losses",        "draws",       "score",
          "diff",          "sd",          "los",
          "sd_from",       "intervals",   "interval_confidence"};
}

// Leaves the record open, so that WriteComparisonRecord can add its two fields before EndRecord.
void WriteRow(CTableWriter& writer, const CHeadToHead& table,
              const CHeadToHeadRow& row,
              const std::vector<std::string>& vName) {
  writer.Integer(table.Player).Text(vName[size_t(table.Player)]);
  writer.Integer(row.Opponent).Text(row.Name);
  writer.Integer(row.Games).Integer(row.Wins).Integer(row.Losses);
  writer.Integer(row.Draws).Number(row.Score).Number(row.Diff);
  writer.Number(row.Sd).Number(row.Los);
  writer.Text(SdSourceName(table.SdSource)).Text(table.sIntervals);
  writer.Number(table.IntervalConfidence);
}

}  // namespace

EHeadToHeadSd CHeadToHeadSource::SdSource() const {
  // A covariance takes precedence even when intervals are given too.
  if (pCovariance) return EHeadToHeadSd::Covariance;
  return sIntervals.empty() ? EHeadToHeadSd::None : EHeadToHeadSd::Intervals;
}

CHeadToHead HeadToHead(const CHeadToHeadSource& source, int player) {
  CHeadToHead table = EmptyTable(source, player);
  const CCondensedResults& crs = source.Results;
  std::vector<int> vOpponent;
  for (int k = 0; k < crs.GetOpponents(player); k++)
    vOpponent.push_back(crs.GetRealResult(player, k).Opponent);
  for (int o : StrongestPlayers(vOpponent, source.Model.velo, vOpponent.size()))
    table.vRow.push_back(PairRow(source, player, o));
  return table;
}

CHeadToHead HeadToHeadPair(const CHeadToHeadSource& source, int a, int b) {
  CHeadToHead table = EmptyTable(source, a);
  table.vRow.push_back(PairRow(source, a, b));
  return table;
}

void WriteHeadToHeadRecords(std::ostream& out, ETableFormat format,
                            const CHeadToHead& table,
                            const std::vector<std::string>& vName) {
  CTableWriter writer(out, format, RowFields());
  for (const CHeadToHeadRow& row : table.vRow) {
    WriteRow(writer, table, row, vName);
    writer.EndRecord();
  }
}

void WriteComparisonRecord(std::ostream& out, ETableFormat format,
                           const CHeadToHead& pair, double confidence,
                           const std::vector<std::string>& vName) {
  std::vector<std::string> vField = RowFields();
  vField.insert(vField.end(), {"confidence", "half_width"});
  CTableWriter writer(out, format, vField);
  // Throws std::out_of_range for a table without rows; rows after the first are not written.
  const CHeadToHeadRow& row = pair.vRow.at(0);
  WriteRow(writer, pair, row, vName);
  writer.Number(confidence).Number(HalfWidth(row, confidence));
  writer.EndRecord();
}

// An undefined Sd makes the half-width NaN as well; otherwise it is on the displayed scale, like
// Sd.
double HalfWidth(const CHeadToHeadRow& row, double confidence) {
  return NormInv(confidence) * row.Sd;
}
