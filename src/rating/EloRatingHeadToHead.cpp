// The headtohead and compare commands of the rating interface: a player's
// results against each opponent, and the rating difference of two players,
// each with its standard deviation and likelihood of superiority.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "model/CMatrix.h"
#include "rating/CEloRatingCUI.h"
#include "report/HeadToHead.h"

namespace {

// The command whose intervals the list holds; empty when none.
const char* IntervalsName(CEloRatingCUI::IntervalMethod method) {
  using Method = CEloRatingCUI::IntervalMethod;
  switch (method) {
    case Method::Variance: return "variance";
    case Method::ELOstat: return "elostat";
    case Method::Covariance: return "covariance";
    case Method::ExactDist: return "exactdist";
    case Method::JointDist: return "jointdist";
    case Method::Bootstrap: return "bootstrap";
    case Method::None: break;
  }
  return "";
}

// A level of confidence as a percentage: 95, 97.5.
std::string Percent(double fraction) {
  std::ostringstream text;
  text << std::setprecision(6) << 100 * fraction;
  return text.str();
}

// x with one decimal, "n/a" when it is not a number.
void WriteOrNa(std::ostream& out, int width, double x) {
  out << std::setw(width);
  if (std::isnan(x))
    out << "n/a";
  else
    out << x;
}

// Where the standard deviations of the table came from, on a line below it.
void WriteSdNote(std::ostream& out, const CHeadToHead& table) {
  switch (table.SdSource) {
    case EHeadToHeadSd::Covariance:
      out << "SD from the covariance of the current ratings\n";
      return;
    case EHeadToHeadSd::Intervals:
      out << "SD approximate, from the " << table.sIntervals << " intervals ("
          << Percent(table.IntervalConfidence)
          << "%); the covariance command gives it exactly\n";
      return;
    case EHeadToHeadSd::None: break;
  }
  out << "SD n/a: no intervals computed (variance or covariance computes "
         "them)\n";
}

void WriteHeadToHeadHeading(std::ostream& out, int w) {
  out << std::right << std::setw(4) << "Num"
      << " " << std::left << std::setw(w) << "Name" << std::right << " "
      << std::setw(6) << "Games"
      << " " << std::setw(5) << "W"
      << " " << std::setw(5) << "L"
      << " " << std::setw(5) << "D"
      << " " << std::setw(6) << "Score"
      << " " << std::setw(8) << "Diff"
      << " " << std::setw(7) << "SD"
      << " " << std::setw(6) << "LOS"
      << "\n";
}

void WriteHeadToHeadRow(std::ostream& out, int w, const CHeadToHeadRow& row) {
  out << std::right << std::setw(4) << row.Opponent << " " << std::left
      << std::setw(w) << row.Name << std::right << " " << std::setw(6)
      << row.Games << " " << std::setw(5) << row.Wins << " " << std::setw(5)
      << row.Losses << " " << std::setw(5) << row.Draws << " " << std::fixed
      << std::setprecision(1) << std::setw(5) << 100 * row.Score << "% "
      << std::showpos << std::setw(8) << row.Diff << std::noshowpos;
  out << " ";
  WriteOrNa(out, 7, row.Sd);
  out << " ";
  WriteOrNa(out, 5, 100 * row.Los);
  out << (std::isnan(row.Los) ? " " : "%") << "\n";
}

}  // namespace

CEloRatingCUI::CCovarianceBasis CEloRatingCUI::CurrentCovarianceBasis() const {
  return {Model.velo, Model.vAnchor, Model.eloAdvantage, Model.eloDraw, Prior};
}

// The covariance depends on the ratings, the anchors of the fit, the
// advantage, the draw Elo and the prior: any change of them makes it stale.
const CMatrix* CEloRatingCUI::CurrentCovariance() const {
  const int n = GetPlayers();
  if (Model.mCovariance.GetRows() != n || Model.mCovariance.GetColumns() != n)
    return nullptr;
  const CCovarianceBasis now = CurrentCovarianceBasis();
  const CCovarianceBasis& then = CovarianceBasis;
  auto sameAnchor = [](const CRatingAnchor& a, const CRatingAnchor& b) {
    return a.Player == b.Player && a.Mean == b.Mean && a.Sd == b.Sd;
  };
  const bool fSame =
      now.velo == then.velo && now.eloAdvantage == then.eloAdvantage &&
      now.eloDraw == then.eloDraw && now.Prior == then.Prior &&
      std::equal(now.vAnchor.begin(), now.vAnchor.end(), then.vAnchor.begin(),
                 then.vAnchor.end(), sameAnchor);
  return fSame ? &Model.mCovariance : nullptr;
}

CHeadToHeadSource CEloRatingCUI::HeadToHeadSource() const {
  return {CondensedResults,     Model,  vName,  EloScale,
          CurrentCovariance(),  vLower, vUpper, IntervalConfidence,
          IntervalsName(Method)};
}

// A player that the command needs, by number or by quoted name.
bool CEloRatingCUI::ReadRatedPlayer(CParameterReader& reader, const char* name,
                                    int& p, std::ostream& out) const {
  if (reader.AtEnd()) {
    ReportError(out) << "Error: player " << name << " is missing\n";
    return false;
  }
  reader.ReadPlayer(name, vName, p);
  if (Refused(reader, out)) return false;
  if (p >= 0 && p < GetPlayers()) return true;
  ReportError(out) << "Error: no such player (should be in 0-"
                   << GetPlayers() - 1 << ")\n";
  return false;
}

// headtohead <p>: p's real games against each opponent, the strongest
// first, with the rating difference, its deviation and p's LOS.
void CEloRatingCUI::PrintHeadToHead(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  int p = 0;
  std::ostream& remarks = RemarkStream(out);
  if (!ReadRatedPlayer(reader, "p", p, remarks)) return;
  WarnIfNotRated();
  const CHeadToHead table = HeadToHead(HeadToHeadSource(), p);
  if (GetTableFormat() != ETableFormat::Text) {
    WriteHeadToHeadRecords(out, GetTableFormat(), table, vName);
    return;
  }
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  const int w = std::max(NameWidth, 4);
  const size_t opponents = table.vRow.size();
  out << "Player " << p << " (" << vName[size_t(p)] << ") against " << opponents
      << (opponents == 1 ? " opponent\n" : " opponents\n");
  WriteHeadToHeadHeading(out, w);
  for (const CHeadToHeadRow& row : table.vRow) WriteHeadToHeadRow(out, w, row);
  out.flags(flags);
  out.precision(precision);
  WriteSdNote(out, table);
}

// compare <a> <b>: a's rating minus b's with the half-width of its interval
// at the confidence level, a's LOS over b, and their games from a's side.
void CEloRatingCUI::ComparePlayers(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  int a = 0, b = 0;
  std::ostream& remarks = RemarkStream(out);
  if (!ReadRatedPlayer(reader, "a", a, remarks) ||
      !ReadRatedPlayer(reader, "b", b, remarks))
    return;
  if (a == b) {
    ReportError(remarks) << "Error: compare needs two different players\n";
    return;
  }
  WarnIfNotRated();
  WarnIfDisconnected();
  const CHeadToHead table = HeadToHeadPair(HeadToHeadSource(), a, b);
  const CHeadToHeadRow& row = table.vRow[0];
  const double halfWidth = HalfWidth(row, Confidence);
  if (table.SdSource != EHeadToHeadSd::Covariance) WriteSdNote(Notice(), table);
  if (GetTableFormat() != ETableFormat::Text) {
    WriteComparisonRecord(out, GetTableFormat(), table, Confidence, vName);
    return;
  }
  std::ostringstream line;
  line << std::fixed << std::setprecision(1) << vName[size_t(a)] << " - "
       << vName[size_t(b)] << ": " << row.Diff << " +/- ";
  WriteOrNa(line, 0, halfWidth);
  line << " (" << Percent(Confidence) << "%), LOS ";
  WriteOrNa(line, 0, 100 * row.Los);
  line << (std::isnan(row.Los) ? ", " : "%, ");
  if (row.Games == 0)
    line << "no games between them";
  else
    line << row.Games << " games +" << row.Wins << " =" << row.Draws << " -"
         << row.Losses;
  out << line.str() << "\n";
}
