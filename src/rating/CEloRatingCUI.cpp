#include "rating/CEloRatingCUI.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

#include "console/CTime.h"
#include "distribution/NormInv.h"
#include "model/FitConstants.h"
#include "model/ModelChecks.h"
#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "prediction/CPredictionCUI.h"
#include "rating/CStopwatch.h"
#include "report/RatingTables.h"
#include "results/NameFiles.h"
#include "results/NameSuggestions.h"
#include "results/TextLines.h"

struct CEloRatingCUI::Commands {
  using UI = CEloRatingCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
      {"ratings", Run<&UI::ListRatings>,
       "ratings [min [f [F]]] list players and their ratings:\n"
       "min: minimum number of games\n"
       "f: file name that contains the list of names\n"
       "F: Full-rank flag (0 or 1, default 0)"},
      {"details", Run<&UI::ListDetails>, "details ......... detailed list"},
      {"offset", Run<&UI::SetOffset>,
       "offset [elo [pl]] get[set] Elo offset, or player (pl) elo"},
      {"anchors", Run<&UI::GetSetAnchors>,
       "anchors [f] ..... get[set] anchored players from file f (none: "
       "clear)"},
      {"scale", Setting<&UI::EloScale, &UI::Range>,
       "scale ........... get[set] Elo scale"},
      {"minelo", Setting<&UI::MinElo>,
       "minelo [x] ...... get[set] minimum Elo"},
      {"maxelo", Setting<&UI::MaxElo>,
       "maxelo [x] ...... get[set] maximum Elo"},
      {"advantage", Run<&UI::GetSetAdvantage>,
       "advantage [x] ... get[set] advantage of playing first"},
      {"drawelo", Run<&UI::GetSetDrawElo>,
       "drawelo [x] ..... get[set] draw Elo"},
      {"prior", Run<&UI::SetPrior>,
       "prior [x] ....... get[set] prior (= number of virtual draws)"},
      {"resolution", Setting<&UI::Resolution, &UI::Range>,
       "resolution [n] .. get[set] resolution"},
      {"confidence", Setting<&UI::Confidence, &UI::Range>,
       "confidence ...... get[set] level of confidence intervals"},
      {"p", Run<&UI::PrintProbability>,
       "p <w> <b> <r> ... probability of result <r> with Elos <w> and <b>"},
      {"likelihood", Run<&UI::PrintLikelihood>,
       "likelihood ...... log-likelihood of the current Elo list"},
      {"prediction", Run<&UI::OpenPrediction>,
       "prediction ...... open prediction interface"},
      {"plotres", Run<&UI::PlotResults>,
       "plotres [i] [M] . plot result likelihoods as a function of rating "
       "diff:\n"
       "i: number of intervals (default = 21)\n"
       "M: maximum rating difference (default = 500)"},
      {"plotdraw", Run<&UI::PlotDraws>,
       "plotdraw [n] [d]  plot draw frequency as a function of average rating\n"
       "n: number of games per group (default = 100)\n"
       "d: maximum rating difference (default = 100)"},
      {"mm", Run<&UI::FitMinorizationMaximization>,
       "mm [a] [d] ...... compute maximum-likelihood Elos:\n"
       "a: flag to compute advantage (default = 0)\n"
       "d: flag to compute elodraw (default = 0)"},
      {"elostat", Run<&UI::FitELOstat>,
       "elostat ......... compute ratings with ELOstat algorithm"},
      {"elo", Run<&UI::GetSetRating>,
       "elo [p] [elo] ... get[set] Elo of player number p"},
      {"jointdist", Run<&UI::ComputeJointDist>,
       "jointdist [p] ... compute intervals from joint distribution"},
      {"exactdist", Run<&UI::ComputeExactDist>,
       "exactdist [p] ... compute intervals assuming exact opponent Elos"},
      {"bootstrap", Run<&UI::ComputeBootstrap>,
       "bootstrap [n] ... compute intervals by resampling game pairs (n = "
       "1000)"},
      {"seed", Run<&UI::GetSetSeed>,
       "seed [n] ........ get[set] seed of the resampling"},
      {"variance", Run<&UI::ComputeVariance>,
       "variance ........ compute intervals with the diagonal of the Hessian"},
      {"covariance", Run<&UI::ComputeCovarianceIntervals>,
       "covariance ...... compute intervals with the full Hessian"},
      {"los", Run<&UI::WriteLikelihoodOfSuperiority>,
       "los [f] [p] [w] . likelihood of superiority "
       "(f=first,p=players,w=width)"},
      {"advdist", Run<&UI::ShowAdvantageDist>,
       "advdist ......... likelihood distribution of advantage"},
      {"drawdist", Run<&UI::ShowDrawEloDist>,
       "drawdist ........ likelihood distribution of drawelo"},
      {"pairstats", Run<&UI::PrintPairStatistics>,
       "pairstats i j ... get stats between players i and j"},
      {"headtohead", Run<&UI::PrintHeadToHead>,
       "headtohead <p> .. results of player p against each opponent"},
      {"compare", Run<&UI::ComparePlayers>,
       "compare <a> <b> . rating difference, interval and LOS of two players"},
      {"groups", Run<&UI::ListGroups>,
       "groups .......... list groups of players connected by games"},
      {"report", Run<&UI::WriteHtmlReport>,
       "report <file> ... write an HTML report of the list"},
      {"title", Run<&UI::GetSetReportTitle>,
       "title [text] .... get[set] title of the report"},
      {"mingames", Setting<&UI::ReportMinGames, &UI::Range>,
       "mingames [n] .... get[set] fewest games of a player shown in the "
       "report"},
      {"source", Run<&UI::GetSetReportSource>,
       "source [text] ... get[set] source named in the report"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "EloRating commands";
  static constexpr const char* tszHelpOrder[] = {
      "advantage",  "drawelo",    "prior",      "elo",       "mm",
      "elostat",    "",           "ratings",    "details",   "offset",
      "anchors",    "scale",      "",           "p",         "likelihood",
      "prediction", "",           "plotres",    "plotdraw",  "",
      "confidence", "variance",   "covariance", "los",       "",
      "minelo",     "maxelo",     "resolution", "jointdist", "exactdist",
      "bootstrap",  "seed",       "advdist",    "drawdist",  "",
      "pairstats",  "headtohead", "compare",    "groups",    "report",
      "title",      "mingames",   "source",     ""};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");

  // The values the settings accept; any other is refused when it is set.
  // The distribution commands check the resolution against the same range.
  static constexpr double Unbounded = std::numeric_limits<double>::infinity();
  static constexpr CParameterRange tRange[] = {
      {"confidence", 0, false, 1, false, "a fraction is expected, e.g. 0.95", 1,
       100},
      {"prior", 0, true, Unbounded, false, nullptr, 0, 0},
      {"drawelo", 0, true, Unbounded, false, nullptr, 0, 0},
      {"scale", 0, false, Unbounded, false, nullptr, 0, 0},
      {"resolution", 1, true, 1000000, true, nullptr, 0, 0},
      {"bootstrap", 1, true, 1000000, true, nullptr, 0, 0},
      {"mingames", 0, true, Unbounded, false, nullptr, 0, 0},
      {nullptr, 0, false, 0, false, nullptr, 0, 0},
  };
};

const CParameterRange* CEloRatingCUI::Range(const char* name) {
  return FindParameterRange(Commands::tRange, name);
}

CEloRatingCUI::CEloRatingCUI(const CResultSet& rs,
                             const std::vector<std::string>& names,
                             CConsoleUI* parent, int status)
    : CConsoleUI(parent, status),
      ResultSet(rs),
      CondensedResults(rs),
      vName(names),
      NameWidth(0),
      vOrder(CondensedResults.GetPlayers()),
      vLower(CondensedResults.GetPlayers(), 0.0),
      vUpper(CondensedResults.GetPlayers(), 0.0),
      Confidence(0.95),
      MinElo(-4500.0),
      MaxElo(4500.0),
      Resolution(1001),
      EloOffset(0.0),
      EloScale(1.0),
      Prior(2.0),
      Model(CondensedResults),
      fCovariance(0),
      fAdvantageFitted(false),
      fDrawFitted(false),
      Method(IntervalMethod::None),
      IntervalConfidence(Confidence),
      fRated(false),
      BootstrapSeed(0),
      sReportTitle("Rating list"),
      ReportMinGames(0) {
  for (int i = 0; i < GetPlayers(); i++) {
    Model.velo[i] = 0.0;
    vOrder[i] = i;
  }
  for (const std::string& name : vName)
    NameWidth = std::max(NameWidth, int(name.size()));
  CondensedResults.AddPrior(Prior);
}

void CEloRatingCUI::PrintLocalPrompt(std::ostream& out) const {
  out << "EloRating";
}

int CEloRatingCUI::ProcessCommand(const char* command, const char* parameters,
                                  std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

////////////////////////////////////////////////////////////////////////////
// Streams
////////////////////////////////////////////////////////////////////////////

// Progress of the fits goes to standard output, not to the command's
// stream, so that it shows while the output is redirected; a quiet run
// shows none.
std::ostream& CEloRatingCUI::Progress() const {
  return GetRunContext().ProgressStream(std::cout);
}

// The time a computation took, beside the command's output. It depends on
// the machine, so a quiet run, whose output a script may compare, has none.
void CEloRatingCUI::WriteElapsed(const CStopwatch& stopwatch,
                                 std::ostream& out) const {
  GetRunContext().ProgressStream(RemarkStream(out))
      << stopwatch.Elapsed() << "\n";
}

// Remarks about the data a command works on, beside its output.
std::ostream& CEloRatingCUI::Notice() const { return std::cerr; }

CRatingListSource CEloRatingCUI::ListSource() const {
  return {ResultSet, CondensedResults, Model.velo, vName,
          vLower,    vUpper,           EloScale,   ShownOffset()};
}

////////////////////////////////////////////////////////////////////////////
// Parameters
////////////////////////////////////////////////////////////////////////////

// Adjusts the virtual draws by the difference, so that they amount to the
// new prior, then shows what lopsided scores give under it.
void CEloRatingCUI::SetPrior(const char* parameters, std::ostream& out) {
  float x = Prior;
  CParameterReader reader(parameters);
  const bool fGiven = !reader.AtEnd();
  reader.ReadFloat("prior", x);
  if (Refused(reader, out) || !CheckRange(Range("prior"), x, out)) return;
  CondensedResults.AddPrior(x - Prior);
  Prior = x;
  std::ostream& shown = SettingStream(out, fGiven);
  shown << double(x) << "\n";
  PrintPriorPreview(shown);
}

// A value set by hand is no longer the fitted one.
void CEloRatingCUI::GetSetAdvantage(const char* parameters, std::ostream& out) {
  if (GetSetChecked(Model.eloAdvantage, "advantage", parameters, out))
    fAdvantageFitted = false;
}

void CEloRatingCUI::GetSetDrawElo(const char* parameters, std::ostream& out) {
  if (GetSetChecked(Model.eloDraw, "drawelo", parameters, out,
                    Range("drawelo")))
    fDrawFitted = false;
}

void CEloRatingCUI::PrintPriorPreview(std::ostream& out) const {
  out << "With this prior, you will get the following Elo differences:\n";
  const std::vector<double> vDifference =
      PriorPreview(Prior, Model.eloAdvantage, Model.eloDraw);
  for (size_t k = 0; k < vDifference.size(); k++)
    out << k + 1 << "-0 : +" << vDifference[k] << "\n";
}

// elo [p] [elo]: shows player p's displayed rating; a second value replaces
// the model rating as given.
void CEloRatingCUI::GetSetRating(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  int p = 0;
  reader.ReadPlayer("p", vName, p);
  if (Refused(reader, out)) return;
  if (p < 0 || p >= GetPlayers()) {
    ReportError(out) << "Player out of range (should be in 0-"
                     << GetPlayers() - 1 << ")\n";
    return;
  }
  double x = DisplayedRating(p);
  const bool fGiven = !reader.AtEnd();
  if (fGiven) {
    reader.ReadDouble("elo", x);
    if (Refused(reader, out)) return;
    Model.velo[p] = x;
    fRated = true;
  }
  SettingStream(out, fGiven)
      << "Rating of player " << p << " (" << vName[p] << ") is " << x << ".\n";
}

// offset [elo [pl]]: without a name, shows or sets the offset; with a name
// (everything after the number, blanks included), anchors that player.
// The anchor is read as a float, as it always was.
void CEloRatingCUI::SetOffset(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  float x = float(EloOffset);
  reader.ReadFloat("elo", x);
  if (Refused(reader, out)) return;
  std::string name;
  reader.ReadName("pl", name);
  if (Refused(reader, out)) return;
  if (!vAnchor.empty()) {
    ReportError(out) << "Error: the anchors place the ratings, without an "
                        "offset; \"anchors none\" removes them\n";
    return;
  }

  if (name.empty()) {
    GetSetChecked(EloOffset, "elo", parameters, out);
    return;
  }
  for (int i = 0; i < GetPlayers(); i++)
    if (vName[i] == name) {
      EloOffset = x - Model.velo[i] * EloScale;
      return;
    }
  std::ostream& error = ReportError(out) << "Error: unknow player " << name;
  const size_t players = std::min(vName.size(), size_t(GetPlayers()));
  const std::vector<std::string> names(vName.begin(), vName.begin() + players);
  const std::string suggestions = FormatSuggestions(SuggestNames(name, names));
  if (!suggestions.empty()) error << "; " << suggestions;
  error << "\n";
}

////////////////////////////////////////////////////////////////////////////
// Fits
////////////////////////////////////////////////////////////////////////////

void CEloRatingCUI::FitMinorizationMaximization(const char* parameters,
                                                std::ostream& out) {
  int a = 0, d = 0;
  CParameterReader reader(parameters);
  reader.ReadInt("a", a);
  reader.ReadInt("d", d);
  if (Refused(reader, out)) return;
  WarnIfDisconnected();
  CSavedRatings saved = SaveRatings();
  try {
    RunMinorizationMaximization(a, d, out);
  } catch (...) {
    RestoreRatings(saved);
    throw;
  }
}

void CEloRatingCUI::RunMinorizationMaximization(int a, int d,
                                                std::ostream& out) {
  CStopwatch stopwatch;
  // An interrupted fit changes nothing: the model takes its results only at
  // the end.
  CFitOutcome outcome =
      Model.MinorizationMaximization(a, d, FitTolerance, &Progress());
  double t = std::pow(10.0, -Model.eloDraw / 400.0);
  EloScale = 4 * t / ((1 + t) * (1 + t));
  // With anchors the fit above gives the advantage, the draw Elo and the
  // scale; the anchored groups are then fitted again with them held.
  if (!vAnchor.empty()) {
    const CFitOutcome anchored =
        Model.FitAnchored(ModelAnchors(), FitTolerance, &Progress());
    if (outcome.fConverged) outcome = anchored;
  }
  WriteElapsed(stopwatch, out);
  WarnIfNotConverged("mm", outcome, false);
  WarnIfFixedParametersMisfit(a == 0, d == 0);
  fRated = true;
  ComputeVariance();
  fCovariance = 0;
  fAdvantageFitted = a != 0;
  fDrawFitted = d != 0;
  LastFit = FitSettings(false, a, d);
}

// The anchors on the model's scale: the fit's ratings times the scale are
// the ratings shown.
std::vector<CRatingAnchor> CEloRatingCUI::ModelAnchors() const {
  std::vector<CRatingAnchor> anchors;
  for (const CRatingAnchor& a : vAnchor)
    anchors.push_back({a.Player, a.Mean / EloScale, a.Sd / EloScale});
  return anchors;
}

// The ELOstat method rates real games only: the prior is taken off for the
// fit and its intervals, and put back afterwards, the fit aborted or not.
void CEloRatingCUI::FitELOstat(std::ostream& out) {
  if (!vAnchor.empty())
    Notice() << "Warning: elostat ignores the anchors (mm fits the ratings "
                "with them)\n";
  WarnIfDisconnected();
  CSavedRatings saved = SaveRatings();
  CondensedResults.AddPrior(-Prior);
  try {
    RunELOstat(out);
  } catch (...) {
    CondensedResults.AddPrior(Prior);
    RestoreRatings(saved);
    throw;
  }
  CondensedResults.AddPrior(Prior);
}

void CEloRatingCUI::RunELOstat(std::ostream& out) {
  CStopwatch stopwatch;
  CFitOutcome outcome{};
  try {
    outcome = Model.ELOstat(FitTolerance, &Progress());
  } catch (...) {
    CondensedResults.AddPrior(Prior);  // an interrupted fit changed nothing
    throw;
  }
  Model.ELOstatIntervals(vLower.data(), vUpper.data());
  WriteElapsed(stopwatch, out);
  WarnIfNotConverged("elostat", outcome, true);
  fRated = true;
  fCovariance = 0;
  EloScale = 1;
  SetIntervalMethod(IntervalMethod::ELOstat, 0.95);
  LastFit = FitSettings(true, 0, 0);
}

// Ratings of groups of players that no game links are each fitted on their
// own: their levels against each other mean nothing.
// With anchors, only the groups that hold none are apart: they are named by
// their numbers (1 the largest), the first ten of them.
void CEloRatingCUI::WarnIfDisconnected() const {
  const CPlayerGroups groups = FindPlayerGroups(CondensedResults);
  if (groups.IsConnected()) return;
  std::ostream& notice = Notice();
  if (vAnchor.empty()) {
    notice << "Warning: the players form " << groups.GetGroups()
           << " groups that never met (the largest has " << groups.vSize[0]
           << " players); ratings of different groups cannot be compared; "
              "\"connect N\" keeps only player N's group\n";
    return;
  }
  std::vector<char> vAnchored(groups.GetGroups(), 0);
  for (const CRatingAnchor& a : vAnchor)
    if (groups.vGroup[a.Player] >= 0) vAnchored[groups.vGroup[a.Player]] = 1;
  std::vector<int> vApart;
  for (int g = 0; g < groups.GetGroups(); g++)
    if (!vAnchored[g]) vApart.push_back(g + 1);
  if (vApart.empty()) return;
  const std::size_t MaxShownGroups = 10;
  notice << "Warning: the players form " << groups.GetGroups()
         << " groups that never met; groups without an anchor cannot be "
            "compared with the others: ";
  for (std::size_t k = 0; k < vApart.size() && k < MaxShownGroups; k++)
    notice << (k > 0 ? ", " : "") << vApart[k];
  if (vApart.size() > MaxShownGroups)
    notice << " and " << vApart.size() - MaxShownGroups << " more";
  notice << "; \"connect N\" keeps only player N's group\n";
}

// ELOstat centres all the ratings at once, so separate groups drift apart
// for ever; mm settles each group on its own. Otherwise a rating runs off
// when nothing holds it.
void CEloRatingCUI::WarnIfNotConverged(const char* fit,
                                       const CFitOutcome& outcome,
                                       bool fGroupsStallIt) const {
  if (outcome.fConverged) return;
  const bool fGroups =
      fGroupsStallIt && !FindPlayerGroups(CondensedResults).IsConnected();
  Notice() << "Warning: " << fit << " stopped after " << outcome.Iterations
           << " iterations without converging (last change "
           << outcome.LastChange << "); likely cause: "
           << (fGroups ? "groups of players that never met"
                       : "a player with only wins or only losses and no "
                         "prior")
           << "\n";
}

// A draw Elo or an advantage kept at a value that does not fit the games
// (the default draw Elo on engine games, mostly drawn) distorts every
// rating and interval without a word; the observed share says so. The
// parameters are shown as the advantage and drawelo commands show them.
void CEloRatingCUI::WarnIfFixedParametersMisfit(bool fAdvantageFixed,
                                                bool fDrawFixed) const {
  const CResultShares shares = ResultShares(ResultSet, Model);
  if (shares.Games == 0) return;
  const char* szRemedy = "; \"mm 1 1\" fits the advantage and the draw Elo\n";
  std::ostringstream line;
  line << std::fixed << std::setprecision(1);
  auto percent = [](double share) { return 100 * share; };
  auto parameter = [](double value) {
    std::ostringstream shown;
    shown << value;
    return shown.str();
  };
  if (fDrawFixed && IsShareImplausible(shares.Draws))
    line << "Warning: " << percent(shares.Draws.Observed)
         << "% of the games are draws; with draw Elo "
         << parameter(Model.eloDraw) << " the model expects "
         << percent(shares.Draws.Expected) << "%" << szRemedy;
  if (fAdvantageFixed && IsShareImplausible(shares.WhiteScore))
    line << "Warning: White scores " << percent(shares.WhiteScore.Observed)
         << "% of the points; with advantage " << parameter(Model.eloAdvantage)
         << " the model expects " << percent(shares.WhiteScore.Expected) << "%"
         << szRemedy;
  Notice() << line.str();
}

void CEloRatingCUI::WarnIfNotRated() const {
  if (!fRated)
    Notice() << "Warning: the ratings have not been fitted yet (mm or "
                "elostat fits them)\n";
}

// Symmetric half-widths from the diagonal of the Hessian.
void CEloRatingCUI::ComputeVariance() {
  std::vector<double> vVariance(GetPlayers(), 0.0);
  Model.GetVariance(vVariance.data());
  double k = NormInv(Confidence);
  for (int i = 0; i < GetPlayers(); i++)
    if (CondensedResults.GetOpponents(i) > 0)
      vLower[i] = vUpper[i] = k * std::sqrt(vVariance[i]);
  SetIntervalMethod(IntervalMethod::Variance, Confidence);
}

void CEloRatingCUI::SetIntervalMethod(IntervalMethod method,
                                      double confidence) {
  Method = method;
  IntervalConfidence = confidence;
}

CEloRatingCUI::CSavedRatings CEloRatingCUI::SaveRatings() const {
  return {Model.velo,
          vLower,
          vUpper,
          Model.vAnchor,
          Model.eloAdvantage,
          Model.eloDraw,
          EloScale,
          IntervalConfidence,
          fCovariance,
          fAdvantageFitted,
          fDrawFitted,
          fRated,
          Method};
}

// Swaps the saved values back: nothing is allocated, as this may follow a
// failed allocation.
void CEloRatingCUI::RestoreRatings(CSavedRatings& saved) {
  Model.velo.swap(saved.velo);
  vLower.swap(saved.vLower);
  vUpper.swap(saved.vUpper);
  Model.vAnchor.swap(saved.vModelAnchor);
  Model.eloAdvantage = saved.eloAdvantage;
  Model.eloDraw = saved.eloDraw;
  EloScale = saved.EloScale;
  IntervalConfidence = saved.IntervalConfidence;
  fCovariance = saved.fCovariance;
  fAdvantageFitted = saved.fAdvantageFitted;
  fDrawFitted = saved.fDrawFitted;
  fRated = saved.fRated;
  Method = saved.Method;
}

////////////////////////////////////////////////////////////////////////////
// Listings
////////////////////////////////////////////////////////////////////////////

void CEloRatingCUI::SortOrder() { SortByRating(vOrder, Model.velo); }

namespace {
void WriteRatingHeading(std::ostream& out, int w) {
  out << std::right << std::setw(3) << "Rank"
      << " " << std::left << std::setw(w) << "Name"
      << " " << std::right << std::setw(7) << "Elo"
      << " " << std::setw(9) << "Diff"
      << " " << std::setw(5) << "  +"
      << " " << std::setw(7) << "  -"
      << " " << std::setw(10) << "Games"
      << " " << std::setw(6) << "Score"
      << " " << std::setw(9) << "Oppo."
      << " " << std::setw(6) << "Draws"
      << " " << std::setw(6) << "Win"
      << " " << std::setw(15) << "W-L-D"
      << " "
      << "\n";
}

// A distance to a bound in a column of 7; "n/a" for a player without an
// interval.
void WriteDistance(std::ostream& out, double distance) {
  out << std::setw(7);
  if (std::isnan(distance))
    out << "n/a";
  else
    out << distance;
}

// Percentages are computed from the counts as the list always showed them.
void WriteRatingRow(std::ostream& out, int w, const CRatingRow& row) {
  out << std::right << std::setw(4) << row.Rank << " " << std::left
      << std::setw(w) << row.Name << " " << std::right << std::fixed
      << std::setprecision(2) << std::setw(8) << row.Elo << " " << std::setw(8)
      << row.Diff << " ";
  WriteDistance(out, row.Plus);
  out << " ";
  WriteDistance(out, row.Minus);
  out << " " << std::setprecision(0) << std::setw(8) << row.Games << " "
      << std::setprecision(2) << std::setw(6) << 100 * row.Points / row.Games
      << "% "
      << " " << std::setw(7) << row.Opponents << " " << std::setw(6)
      << 100 * row.Drawn / row.Games << "% " << std::setw(6)
      << 100 * row.Won / row.Games << "% " << std::setprecision(0)
      << std::setw(9) << row.Won << "-" << row.Lost << "-" << row.Drawn << "\n";
}

// Halves are rounded away from zero. A value whose rounded value a long
// cannot hold is written as the double it is.
void WriteRounded(std::ostream& out, double v) {
  const double rounded = v > 0 ? v + 0.5 : v - 0.5;
  const double limit = std::ldexp(1.0, std::numeric_limits<long>::digits);
  if (!(rounded >= -limit && rounded < limit)) {
    out << v;  // not finite, or beyond the range of long
    return;
  }
  out << long(rounded);
}

// Games, then points for and against, in columns of 5.
void WriteRecord(std::ostream& out, float games, double points) {
  out << std::setw(5) << games << " (" << std::setw(5) << points << " : "
      << std::setw(5) << games - points << ") ";
}
}  // namespace

// Takes the names of the file into the filter, warning of those that match
// no player; false, with the error reported, when the file cannot be used.
bool CEloRatingCUI::ReadNamesFile(const std::string& fileName,
                                  CRatingFilter& filter,
                                  std::ostream& remarks) const {
  std::vector<std::string> names;
  const std::string error = ReadNameList(fileName, names);
  if (!error.empty()) {
    ReportError(remarks) << error;
    return false;
  }
  WarnUnmatchedNames(Notice(), names, vName);
  filter.Names.insert(names.begin(), names.end());
  return true;
}

void CEloRatingCUI::ListRatings(const char* parameters, std::ostream& out) {
  CRatingFilter filter;
  std::string fileName;
  int fFullRank = 0;
  CParameterReader reader(parameters);
  reader.ReadInt("min", filter.MinGames);
  reader.ReadWord(fileName);
  reader.ReadInt("F", fFullRank);
  std::ostream& remarks = RemarkStream(out);
  if (Refused(reader, remarks)) return;
  if (filter.MinGames < 1) filter.MinGames = 1;
  if (!fileName.empty() && RefuseReadingOutput(fileName, remarks)) return;
  if (!fileName.empty() && !ReadNamesFile(fileName, filter, remarks)) return;
  filter.fFullRank = fFullRank != 0;
  WarnIfNotRated();

  SortOrder();
  const std::vector<CRatingRow> rows = RatingRows(ListSource(), vOrder, filter);
  if (GetTableFormat() != ETableFormat::Text) {
    WriteRatingRecords(out, GetTableFormat(), rows,
                       FindPlayerGroups(CondensedResults));
    return;
  }
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  const int w = std::max(NameWidth, 4);
  WriteRatingHeading(out, w);
  for (const CRatingRow& row : rows) WriteRatingRow(out, w, row);
  out.flags(flags);
  out.precision(precision);
}

void CEloRatingCUI::ListDetails(std::ostream& out) {
  WarnIfNotRated();
  SortOrder();
  const std::vector<CPlayerRecord> records =
      PlayerRecords(ListSource(), vOrder);
  if (GetTableFormat() != ETableFormat::Text) {
    WriteDetailRecords(out, GetTableFormat(), records,
                       FindPlayerGroups(CondensedResults));
    return;
  }
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out << std::fixed << std::setprecision(1);
  const int w = std::max(NameWidth, 4);

  for (const CPlayerRecord& player : records) {
    out << std::right << std::setw(4) << player.Rank << " " << std::left
        << std::setw(w) << player.Name << " " << std::right << std::setw(5);
    WriteRounded(out, player.Elo);
    out << " ";
    WriteRecord(out, player.Games, player.Points);
    out << "\n";
    for (const COpponentRecord& e : player.vOpponent) {
      out << std::setw(4) << " "
          << " " << std::left << std::setw(w) << " "
          << " " << std::right << std::setw(5) << " "
          << " ";
      WriteRecord(out, e.Games, e.Points);
      out << std::left << std::setw(w) << e.Name << " " << std::right
          << std::setw(5);
      WriteRounded(out, e.Elo);
      out << "\n";
    }
  }
  out.flags(flags);
  out.precision(precision);
}

////////////////////////////////////////////////////////////////////////////
// Tournament prediction
////////////////////////////////////////////////////////////////////////////

// Opens the prediction interface over this one and runs it until it closes.
void CEloRatingCUI::OpenPrediction(std::istream& in, std::ostream& out) {
  CPredictionCUI cui(*this, Modal);
  cui.MainLoop(in, out);
}
