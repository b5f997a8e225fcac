// The report command of the rating interface: the list, the model and the
// likelihood of superiority of the leaders as one HTML page.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>
#include <utility>

#include "base/CommandAbort.h"
#include "console/CParameterReader.h"
#include "console/CSafeOutputFile.h"
#include "model/CMatrix.h"
#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "rating/CEloRatingCUI.h"
#include "report/CHtmlReport.h"
#include "report/HeadToHead.h"

namespace {

// The heat map covers the first players of the list.
const int HeatMapPlayers = 20;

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
    case Method::Bootstrap:
      return "the ratings fitted again on resampled game pairs (bootstrap)";
    case Method::None: break;
  }
  return "";
}

// 1, 2, ... when the games are not connected; else 0.
int GroupNumber(const CPlayerGroups& groups, int player) {
  return groups.IsConnected() ? 0 : groups.vGroup[size_t(player)] + 1;
}

// Likelihood of superiority among the first rows, from the covariance of
// each group of players (undefined across groups). The covariance is the
// model's own when it is current (pCovariance), else computed apart from
// it, which the los command and the covariance intervals keep using. It is
// computed whenever the covariance command would accept the list
// (fCovarianceAccepted).
CHtmlReportLos LeadersSuperiority(const CBradleyTerry& model,
                                  const CCondensedResults& crs,
                                  const std::vector<CRatingRow>& rows,
                                  bool fCovarianceAccepted,
                                  const CMatrix* pCovariance,
                                  unsigned threads) {
  CHtmlReportLos los;
  const int players = crs.GetPlayers();
  if (rows.size() < 2) {
    los.sNote = "Not computed: fewer than two players shown.";
    return los;
  }
  if (!fCovarianceAccepted) {
    los.sNote = "Not computed: the covariance of " + std::to_string(players) +
                " players is too large to compute.";
    return los;
  }
  CMatrix mComputed(0, 0);
  if (!pCovariance) {
    mComputed.SetSize(players, players);
    model.ComputeCovariance(mComputed, threads);
  }
  const CMatrix& mCovariance = pCovariance ? *pCovariance : mComputed;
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

// The day of the page, in UTC: the day of SOURCE_DATE_EPOCH (seconds since
// 1970) when it is set, so that a build can write the same page again, else
// today.
std::string ReportDay() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == '\0') now = std::time_t(seconds);
  }
  std::tm day{};
  if (!gmtime_r(&now, &day)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// "N games entered by hand" with the right number.
std::string GamesByHand(unsigned games) {
  return std::to_string(games) + (games == 1 ? " game" : " games") +
         " entered by hand";
}

// What the standard deviations of the head-to-head rows are, as the
// headtohead command says it.
std::string HeadToHeadNote(const CHeadToHead& table) {
  switch (table.SdSource) {
    case EHeadToHeadSd::Covariance:
      return "SD from the covariance of the current ratings.";
    case EHeadToHeadSd::Intervals: {
      std::ostringstream note;
      note << "SD approximate, from the " << table.sIntervals << " intervals ("
           << std::setprecision(6) << 100 * table.IntervalConfidence
           << "%); the covariance command gives it exactly.";
      return note.str();
    }
    case EHeadToHeadSd::None: break;
  }
  return "SD n/a: no intervals computed.";
}

// The rows of the first players of the list against their opponents, each
// opponent as his row of the list when it shows him.
CHtmlReportHeadToHead ReportHeadToHead(const CHeadToHeadSource& source,
                                       const std::vector<CHtmlReportRow>& rows,
                                       int players) {
  CHtmlReportHeadToHead h2h;
  std::vector<int> vRowOf(size_t(players), -1);
  for (size_t k = 0; k < rows.size(); k++)
    vRowOf[size_t(rows[k].Row.Player)] = int(k);
  const size_t n =
      std::min(rows.size(), size_t(CHtmlReport::HeadToHeadPlayers));
  for (size_t k = 0; k < n; k++) {
    const CHeadToHead table = HeadToHead(source, rows[k].Row.Player);
    if (k == 0) h2h.sNote = HeadToHeadNote(table);
    std::vector<CHtmlReportOpponent> vOpponent;
    for (const CHeadToHeadRow& r : table.vRow) {
      CHtmlReportOpponent o;
      o.Row = vRowOf[size_t(r.Opponent)];
      if (o.Row < 0) o.Name = r.Name;
      o.Games = r.Games;
      o.Won = r.Wins;
      o.Lost = r.Losses;
      o.Drawn = r.Draws;
      o.Diff = r.Diff;
      o.Sd = r.Sd;
      o.Los = r.Los;
      vOpponent.push_back(o);
    }
    h2h.vvOpponent.push_back(std::move(vOpponent));
  }
  return h2h;
}

}  // namespace

// The base names of the PGN files read, then the games typed by hand.
std::string CEloRatingCUI::ReportSource() const {
  if (!sReportSource.empty()) return sReportSource;
  std::string source;
  for (const std::string& file : ResultSet.GetSourceFiles())
    source += (source.empty() ? "" : ", ") + file;
  if (ResultSet.GetGamesByHand() > 0)
    source +=
        (source.empty() ? "" : ", ") + GamesByHand(ResultSet.GetGamesByHand());
  return source;
}

// "2 fixed (A, B), 1 loose (C)"; empty without anchors. At most ten names
// of each kind are given.
std::string CEloRatingCUI::AnchorsInForce() const {
  const size_t MaxNames = 10;
  std::string text;
  for (const bool fFixed : {true, false}) {
    std::vector<std::string> names;
    for (const CRatingAnchor& a : vAnchor)
      if (a.IsFixed() == fFixed) names.push_back(vName[size_t(a.Player)]);
    if (names.empty()) continue;
    text += (text.empty() ? "" : ", ") + std::to_string(names.size()) +
            (fFixed ? " fixed (" : " loose (");
    for (size_t k = 0; k < names.size() && k < MaxNames; k++)
      text += (k > 0 ? ", " : "") + names[k];
    if (names.size() > MaxNames)
      text += " and " + std::to_string(names.size() - MaxNames) + " more";
    text += ")";
  }
  return text;
}

CHtmlReportData CEloRatingCUI::ReportData() const {
  CHtmlReportData data;
  CHtmlReportSummary& s = data.Summary;
  s.sTitle = sReportTitle;
  s.sSource = ReportSource();
  s.sDay = ReportDay();
  s.sProgram = std::string("elorate ") + ELORATE_VERSION;
  s.sAnchors = AnchorsInForce();
  s.MinGames = ReportMinGames;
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
  CRatingFilter shown;
  shown.MinGames = std::max(1, ReportMinGames);
  const std::vector<CRatingRow> rows =
      RatingRows(ListSource(), vRankOrder, shown);
  s.LeftOut = int(RatingRows(ListSource(), vRankOrder, CRatingFilter()).size() -
                  rows.size());
  const CPlayerGroups groups = FindPlayerGroups(CondensedResults);
  for (const CRatingRow& row : rows)
    data.vRow.push_back({row, GroupNumber(groups, row.Player)});
  data.Los =
      LeadersSuperiority(Model, CondensedResults, rows, IsCovarianceAccepted(),
                         CurrentCovariance(), GetThreads());
  data.HeadToHead =
      ReportHeadToHead(HeadToHeadSource(), data.vRow, GetPlayers());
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

// source [text]: shown, the source the report names (the files read and
// the games typed by hand unless one was set).
void CEloRatingCUI::GetSetReportSource(const char* parameters,
                                       std::ostream& out) {
  if (GetSetText(sReportSource, parameters))
    SettingStream(out, true) << sReportSource << "\n";
  else
    out << ReportSource() << "\n";
}

void CEloRatingCUI::GetSetReportTitle(const char* parameters,
                                      std::ostream& out) {
  SettingStream(out, GetSetText(sReportTitle, parameters))
      << sReportTitle << "\n";
}

// Takes the rest of the line, without the blanks around it, when there is
// one; true when it was taken.
bool CEloRatingCUI::GetSetText(std::string& value, const char* parameters) {
  std::string text = CParameterReader(parameters).Rest();
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  text.erase(0, text.find_first_not_of(" \t"));
  if (text.empty()) return false;
  value = text;
  return true;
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
