#include "rating/CEloRatingCUI.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>

#include "console/CTime.h"
#include "distribution/NormInv.h"
#include "model/FitConstants.h"
#include "model/ModelChecks.h"
#include "model/RatingList.h"
#include "prediction/CPredictionCUI.h"
#include "rating/CStopwatch.h"

const char* const CEloRatingCUI::tszCommands[] = {
    "?",          "ratings",  "details",  "offset",     "scale",
    "minelo",     "maxelo",   "advantage", "drawelo",   "prior",
    "resolution", "confidence", "p",      "likelihood", "prediction",
    "plotres",    "plotdraw", "mm",       "elostat",    "elo",
    "jointdist",  "exactdist", "variance", "covariance", "los",
    "advdist",    "drawdist", "pairstats", nullptr};

namespace {
enum {
  IDC_Help, IDC_Ratings, IDC_Details, IDC_Offset, IDC_Scale, IDC_MinElo,
  IDC_MaxElo, IDC_Advantage, IDC_DrawElo, IDC_Prior, IDC_Resolution,
  IDC_Confidence, IDC_P, IDC_Likelihood, IDC_Prediction, IDC_PlotRes,
  IDC_PlotDraw, IDC_MM, IDC_ELOstat, IDC_Elo, IDC_JointDist, IDC_ExactDist,
  IDC_Variance, IDC_Covariance, IDC_LOS, IDC_AdvDist, IDC_DrawDist,
  IDC_PairStats
};

const char szHelp[] =
    "EloRating commands\n"
    "~~~~~~~~~~~~~~~~~~\n"
    "advantage [x] ... get[set] advantage of playing first\n"
    "drawelo [x] ..... get[set] draw Elo\n"
    "prior [x] ....... get[set] prior (= number of virtual draws)\n"
    "elo [p] [elo] ... get[set] Elo of player number p\n"
    "mm [a] [d] ...... compute maximum-likelihood Elos:\n"
    "                   a: flag to compute advantage (default = 0)\n"
    "                   d: flag to compute elodraw (default = 0)\n"
    "elostat ......... compute ratings with ELOstat algorithm\n"
    "\n"
    "ratings [min [f [F]]] list players and their ratings:\n"
    "                   min: minimum number of games\n"
    "                   f: file name that contains the list of names\n"
    "                   F: Full-rank flag (0 or 1, default 0)\n"
    "details ......... detailed list\n"
    "offset [elo [pl]] get[set] Elo offset, or player (pl) elo\n"
    "scale ........... get[set] Elo scale\n"
    "\n"
    "p <w> <b> <r> ... probability of result <r> with Elos <w> and <b>\n"
    "likelihood ...... log-likelihood of the current Elo list\n"
    "prediction ...... open prediction interface\n"
    "\n"
    "plotres [i] [M] . plot result likelihoods as a function of rating diff:\n"
    "                   i: number of intervals (default = 21)\n"
    "                   M: maximum rating difference (default = 500)\n"
    "plotdraw [n] [d]  plot draw frequency as a function of average rating\n"
    "                   n: number of games per group (default = 100)\n"
    "                   d: maximum rating difference (default = 100)\n"
    "\n"
    "confidence ...... get[set] level of confidence intervals\n"
    "variance ........ compute intervals with the diagonal of the Hessian\n"
    "covariance ...... compute intervals with the full Hessian\n"
    "los [f] [p] [w] . likelihood of superiority (f=first,p=players,w=width)\n"
    "\n"
    "minelo [x] ...... get[set] minimum Elo\n"
    "maxelo [x] ...... get[set] maximum Elo\n"
    "resolution [n] .. get[set] resolution\n"
    "jointdist [p] ... compute intervals from joint distribution\n"
    "exactdist [p] ... compute intervals assuming exact opponent Elos\n"
    "advdist ......... likelihood distribution of advantage\n"
    "drawdist ........ likelihood distribution of drawelo\n"
    "\n"
    "pairstats i j ... get stats between players i and j\n"
    "\n";
}  // namespace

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
      fCovariance(0) {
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
  switch (ArrayLookup(command, tszCommands)) {
    case IDC_Help:
      CConsoleUI::ProcessCommand(command, parameters, in, out);
      out << szHelp;
      return 0;
    case IDC_Ratings:
      ListRatings(parameters, out);
      return 0;
    case IDC_Details:
      ListDetails(out);
      return 0;
    case IDC_Offset:
      SetOffset(parameters, out);
      return 0;
    case IDC_Scale:
      GetSet(EloScale, parameters, out);
      return 0;
    case IDC_MinElo:
      GetSet(MinElo, parameters, out);
      return 0;
    case IDC_MaxElo:
      GetSet(MaxElo, parameters, out);
      return 0;
    case IDC_Advantage: {
      double x = Model.eloAdvantage;
      GetSet(x, parameters, out);
      Model.eloAdvantage = x;
      return 0;
    }
    case IDC_DrawElo: {
      double x = Model.eloDraw;
      GetSet(x, parameters, out);
      Model.eloDraw = x;
      return 0;
    }
    case IDC_Prior:
      SetPrior(parameters, out);
      return 0;
    case IDC_Resolution:
      GetSet(Resolution, parameters, out);
      return 0;
    case IDC_Confidence:
      GetSet(Confidence, parameters, out);
      return 0;
    case IDC_MM:
      FitMinorizationMaximization(parameters, out);
      return 0;
    case IDC_ELOstat:
      FitELOstat(out);
      return 0;
    case IDC_Elo:
      GetSetRating(parameters, out);
      return 0;
    case IDC_Variance:
      ComputeVariance();
      return 0;
    case IDC_Covariance:
      ComputeCovarianceIntervals(out);
      return 0;
    case IDC_ExactDist:
      ComputeExactDist(parameters, in, out);
      return 0;
    case IDC_JointDist:
      ComputeJointDist(parameters, in, out);
      return 0;
    case IDC_LOS:
      WriteLikelihoodOfSuperiority(parameters, out);
      return 0;
    case IDC_AdvDist:
      ShowAdvantageDist(in, out);
      return 0;
    case IDC_DrawDist:
      ShowDrawEloDist(in, out);
      return 0;
    case IDC_P:
      PrintProbability(parameters, out);
      return 0;
    case IDC_Likelihood:
      PrintLikelihood(out);
      return 0;
    case IDC_PlotRes:
      PlotResults(parameters, out);
      return 0;
    case IDC_PlotDraw:
      PlotDraws(parameters, out);
      return 0;
    case IDC_PairStats:
      PrintPairStatistics(parameters, out);
      return 0;
    case IDC_Prediction:
      OpenPrediction(in, out);
      return 0;
    default:
      return CConsoleUI::ProcessCommand(command, parameters, in, out);
  }
}

////////////////////////////////////////////////////////////////////////////
// Streams
////////////////////////////////////////////////////////////////////////////

// Progress of the fits goes to standard output, not to the command's
// stream, so that it shows while the output is redirected.
std::ostream& CEloRatingCUI::Progress() const { return std::cout; }

// Remarks about the data a command works on, beside its output.
std::ostream& CEloRatingCUI::Notice() const { return std::cerr; }

CRatingListSource CEloRatingCUI::ListSource() const {
  return {ResultSet, CondensedResults, Model.velo, vName,
          vLower,    vUpper,           EloScale,   EloOffset};
}

////////////////////////////////////////////////////////////////////////////
// Parameters
////////////////////////////////////////////////////////////////////////////

// Adjusts the virtual draws by the difference, so that they amount to the
// new prior, then shows what lopsided scores give under it.
void CEloRatingCUI::SetPrior(const char* parameters, std::ostream& out) {
  float x = Prior;
  std::istringstream(parameters) >> x;
  CondensedResults.AddPrior(x - Prior);
  Prior = x;
  out << double(x) << "\n";
  PrintPriorPreview(out);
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
  std::istringstream is(parameters);
  unsigned p = 0;
  is >> p;
  if (p >= unsigned(GetPlayers())) {
    ReportError(out) << "Player out of range (should be in 0-"
                     << GetPlayers() - 1 << ")\n";
    return;
  }
  double x = DisplayedRating(p);
  if (!is.fail() && !(is >> std::ws).eof()) {
    is >> x;
    Model.velo[p] = x;
  }
  out << "Rating of player " << p << " (" << vName[p] << ") is " << x
      << ".\n";
}

// offset [elo [pl]]: without a name, shows or sets the offset; with a name
// (everything after the number, blanks included), anchors that player.
void CEloRatingCUI::SetOffset(const char* parameters, std::ostream& out) {
  std::istringstream is(parameters);
  float x = float(EloOffset);
  is >> x;
  std::string name;
  is >> name;
  for (char c; is.get(c);) name += c;

  if (name.empty()) {
    GetSet(EloOffset, parameters, out);
    return;
  }
  for (int i = 0; i < GetPlayers(); i++)
    if (vName[i] == name) {
      EloOffset = x - Model.velo[i] * EloScale;
      return;
    }
  ReportError(out) << "Error: unknow player " << name << "\n";
}

////////////////////////////////////////////////////////////////////////////
// Fits
////////////////////////////////////////////////////////////////////////////

void CEloRatingCUI::FitMinorizationMaximization(const char* parameters,
                                                std::ostream& out) {
  int a = 0, d = 0;
  std::istringstream(parameters) >> a >> d;
  CStopwatch stopwatch;
  Model.MinorizationMaximization(a, d, FitTolerance, &Progress());
  out << stopwatch.Elapsed() << "\n";
  ComputeVariance();
  fCovariance = 0;
  double t = std::pow(10.0, -Model.eloDraw / 400.0);
  EloScale = 4 * t / ((1 + t) * (1 + t));
}

// The ELOstat method rates real games only: the prior is taken off for the
// fit and its intervals, and put back afterwards.
void CEloRatingCUI::FitELOstat(std::ostream& out) {
  CondensedResults.AddPrior(-Prior);
  CStopwatch stopwatch;
  Model.ELOstat(FitTolerance, &Progress());
  Model.ELOstatIntervals(vLower.data(), vUpper.data());
  out << stopwatch.Elapsed() << "\n";
  CondensedResults.AddPrior(Prior);
  fCovariance = 0;
  EloScale = 1;
}

// Symmetric half-widths from the diagonal of the Hessian.
void CEloRatingCUI::ComputeVariance() {
  std::vector<double> vVariance(GetPlayers(), 0.0);
  Model.GetVariance(vVariance.data());
  double k = NormInv(Confidence);
  for (int i = 0; i < GetPlayers(); i++)
    if (CondensedResults.GetOpponents(i) > 0)
      vLower[i] = vUpper[i] = k * std::sqrt(vVariance[i]);
}

////////////////////////////////////////////////////////////////////////////
// Listings
////////////////////////////////////////////////////////////////////////////

void CEloRatingCUI::SortOrder() { SortByRating(vOrder, Model.velo); }

namespace {
// Reads one name per line. A last line without a newline counts too.
std::set<std::string> ReadNames(const std::string& fileName) {
  std::set<std::string> names;
  if (fileName.empty()) return names;
  std::ifstream file(fileName);
  if (!file.is_open()) return names;
  std::string line;
  for (;;) {
    ReadLineToString(line, file);
    if (file.fail()) {
      if (!line.empty()) names.insert(line);
      break;
    }
    names.insert(line);
  }
  return names;
}

void WriteRatingHeading(std::ostream& out, int w) {
  out << std::right << std::setw(3) << "Rank" << " " << std::left
      << std::setw(w) << "Name" << " " << std::right << std::setw(7) << "Elo"
      << " " << std::setw(9) << "Diff" << " " << std::setw(5) << "  +" << " "
      << std::setw(7) << "  -" << " " << std::setw(10) << "Games" << " "
      << std::setw(6) << "Score" << " " << std::setw(9) << "Oppo." << " "
      << std::setw(6) << "Draws" << " " << std::setw(6) << "Win" << " "
      << std::setw(15) << "W-L-D" << " " << "\n";
}

// Percentages are computed from the counts as the list always showed them.
void WriteRatingRow(std::ostream& out, int w, const CRatingRow& row) {
  out << std::right << std::setw(4) << row.Rank << " " << std::left
      << std::setw(w) << row.Name << " " << std::right << std::fixed
      << std::setprecision(2) << std::setw(8) << row.Elo << " "
      << std::setw(8) << row.Diff << " " << std::setw(7) << row.Plus << " "
      << std::setw(7) << row.Minus << " " << std::setprecision(0)
      << std::setw(8) << row.Games << " " << std::setprecision(2)
      << std::setw(6) << 100 * row.Points / row.Games << "% " << " "
      << std::setw(7) << row.Opponents << " " << std::setw(6)
      << 100 * row.Drawn / row.Games << "% " << std::setw(6)
      << 100 * row.Won / row.Games << "% " << std::setprecision(0)
      << std::setw(9) << row.Won << "-" << row.Lost << "-" << row.Drawn
      << "\n";
}

// Halves are rounded away from zero.
void WriteRounded(std::ostream& out, double v) {
  if (!std::isfinite(v)) {
    out << v;
    return;
  }
  out << long(v > 0 ? v + 0.5 : v - 0.5);
}

// Games, then points for and against, in columns of 5.
void WriteRecord(std::ostream& out, float games, double points) {
  out << std::setw(5) << games << " (" << std::setw(5) << points << " : "
      << std::setw(5) << games - points << ") ";
}
}  // namespace

void CEloRatingCUI::ListRatings(const char* parameters, std::ostream& out) {
  CRatingFilter filter;
  std::string fileName;
  int fFullRank = 0;
  std::istringstream(parameters) >> filter.MinGames >> fileName >> fFullRank;
  if (filter.MinGames < 1) filter.MinGames = 1;
  filter.Names = ReadNames(fileName);
  filter.fFullRank = fFullRank != 0;

  SortOrder();
  const std::vector<CRatingRow> rows = RatingRows(ListSource(), vOrder, filter);
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  const int w = std::max(NameWidth, 4);
  WriteRatingHeading(out, w);
  for (const CRatingRow& row : rows) WriteRatingRow(out, w, row);
  out.flags(flags);
  out.precision(precision);
}

void CEloRatingCUI::ListDetails(std::ostream& out) {
  SortOrder();
  const std::vector<CPlayerRecord> records = PlayerRecords(ListSource(), vOrder);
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
      out << std::setw(4) << " " << " " << std::left << std::setw(w) << " "
          << " " << std::right << std::setw(5) << " " << " ";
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
