// The report command of the rating interface: the list, the model and the
// likelihood of superiority of the leaders as one HTML page.
#include <algorithm>
#include <new>
#include <string>

#include "base/CommandAbort.h"
#include "console/CParameterReader.h"
#include "console/CSafeOutputFile.h"
#include "model/CMatrix.h"
#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "rating/CEloRatingCUI.h"
#include "report/CHtmlReport.h"

namespace {

// The heat map covers the first players of the list.
const int HeatMapPlayers = 20;

// The heat map needs the covariance of every player, whose cost grows as the
// cube of their number: a second and a half for 1,500 players on a current
// machine, three and a half for 2,000. Beyond that the report is written
// without it.
const int MaxHeatMapCovariancePlayers = 1500;

std::string MethodName(CEloRatingCUI::IntervalMethod method) {
  using Method = CEloRatingCUI::IntervalMethod;
  switch (method) {
    case Method::Variance: return "the diagonal of the Hessian (variance)";
    case Method::ELOstat: return "the ELOstat method (elostat)";
    case Method::Covariance: return "the full Hessian (covariance)";
    case Method::ExactDist:
      return "each player's posterior with the opponents' ratings held "
             "(exactdist)";
    case Method::JointDist:
      return "the joint posterior of all ratings (jointdist)";
    case Method::None: break;
  }
  return "";
}

// 1, 2, ... when the games are not connected; else 0.
int GroupNumber(const CPlayerGroups& groups, int player) {
  return groups.IsConnected() ? 0 : groups.vGroup[size_t(player)] + 1;
}

// Likelihood of superiority among the first rows, from the covariance of
// each group of players (undefined across groups). The covariance is
// computed apart from the model's own, which the los command and the
// covariance intervals keep using.
CHtmlReportLos LeadersSuperiority(const CBradleyTerry& model,
                                  const CCondensedResults& crs,
                                  const std::vector<CRatingRow>& rows,
                                  unsigned threads) {
  CHtmlReportLos los;
  const int players = crs.GetPlayers();
  if (rows.size() < 2) {
    los.sNote = "Not computed: fewer than two players have games.";
    return los;
  }
  if (players > MaxHeatMapCovariancePlayers) {
    los.sNote = "Not computed: the covariance of " + std::to_string(players) +
                " players would take too long (at most " +
                std::to_string(MaxHeatMapCovariancePlayers) + ").";
    return los;
  }
  CMatrix mCovariance(players, players);
  model.ComputeCovariance(mCovariance, threads);
  const int n = std::min(int(rows.size()), HeatMapPlayers);
  for (int k = 0; k < n; k++) los.vRow.push_back(k);
  los.vProbability.assign(size_t(n) * size_t(n), 0.0);
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++) {
      if (a == b) continue;
      const int i = rows[size_t(a)].Player, j = rows[size_t(b)].Player;
      los.vProbability[size_t(a) * size_t(n) + size_t(b)] =
          model.LikelihoodOfSuperiority(mCovariance, i, j);
    }
  return los;
}

}  // namespace

CHtmlReportData CEloRatingCUI::ReportData() const {
  CHtmlReportData data;
  CHtmlReportSummary& s = data.Summary;
  s.Games = ResultSet.GetGames();
  s.Players = GetPlayers();
  s.eloAdvantage = Model.eloAdvantage;
  s.fAdvantageFitted = fAdvantageFitted;
  s.eloDraw = Model.eloDraw;
  s.fDrawFitted = fDrawFitted;
  s.Prior = Prior;
  s.Confidence =
      Method == IntervalMethod::None ? Confidence : IntervalConfidence;
  s.sIntervalMethod = MethodName(Method);

  std::vector<int> vRankOrder = vOrder;
  SortByRating(vRankOrder, Model.velo);
  const std::vector<CRatingRow> rows =
      RatingRows(ListSource(), vRankOrder, CRatingFilter());
  const CPlayerGroups groups = FindPlayerGroups(CondensedResults);
  for (const CRatingRow& row : rows)
    data.vRow.push_back({row, GroupNumber(groups, row.Player)});
  data.Los = LeadersSuperiority(Model, CondensedResults, rows, GetThreads());
  return data;
}

// report <file>: the rest of the line names the file, so that a name may
// hold inner blanks; trailing ones are dropped. The page replaces the file
// only once it is complete, and never replaces a script being read.
void CEloRatingCUI::WriteHtmlReport(const char* parameters, std::ostream& out) {
  std::string name = CParameterReader(parameters).Rest();
  name.erase(name.find_last_not_of(" \t\r\n") + 1);
  if (name.empty()) {
    ReportError(out) << "Error: report needs the name of the file to write\n";
    return;
  }
  // The covariance of the report, the page and the file are dropped when
  // their memory cannot be had; the file is then left as it was.
  try {
    WriteHtmlReportFile(name, out);
  } catch (const std::bad_alloc&) {
    throw CCommandAbort("out of memory writing the report " + name);
  }
}

void CEloRatingCUI::WriteHtmlReportFile(const std::string& name,
                                        std::ostream& out) {
  const CHtmlReportData data = ReportData();
  CSafeOutputFile file;
  if (!file.Open(name)) {
    ReportError(out) << "Error: could not write " << name << "\n";
    return;
  }
  // As for an output redirection: a script being read is never replaced.
  if (GetRunContext().IsBeingRead(file.Identity())) {
    file.Abandon();
    ReportError(out) << "Error: the output would replace a file being read: "
                     << name << "\n";
    return;
  }
  CHtmlReport(data).Write(file.Stream());
  if (!file.Commit()) file.WriteCommitError(ReportError(out));
}
