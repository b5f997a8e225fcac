#include "rating/CEloRatingCUI.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "console/CTime.h"
#include "distribution/NormInv.h"
#include "rating/CStopwatch.h"

struct CEloRatingCUI::Commands {
  using UI = CEloRatingCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?",
       [](UI& ui, const CCommandCall& c) { return ui.AnswerHelp<Commands>(c); },
       nullptr},
      {"ratings",
       [](UI& ui, const CCommandCall& c) {
         ui.ListRatings(c.parameters, c.out);
         return 0;
       },
       "ratings [min [f [F]]] list players and their ratings:\n"
       "min: minimum number of games\n"
       "f: file name that contains the list of names\n"
       "F: Full-rank flag (0 or 1, default 0)"},
      {"details",
       [](UI& ui, const CCommandCall& c) {
         ui.ListDetails(c.out);
         return 0;
       },
       "details ......... detailed list"},
      {"offset",
       [](UI& ui, const CCommandCall& c) {
         ui.SetOffset(c.parameters, c.out);
         return 0;
       },
       "offset [elo [pl]] get[set] Elo offset, or player (pl) elo"},
      {"scale",
       [](UI& ui, const CCommandCall& c) {
         GetSet(ui.EloScale, c.parameters, c.out);
         return 0;
       },
       "scale ........... get[set] Elo scale"},
      {"minelo",
       [](UI& ui, const CCommandCall& c) {
         GetSet(ui.MinElo, c.parameters, c.out);
         return 0;
       },
       "minelo [x] ...... get[set] minimum Elo"},
      {"maxelo",
       [](UI& ui, const CCommandCall& c) {
         GetSet(ui.MaxElo, c.parameters, c.out);
         return 0;
       },
       "maxelo [x] ...... get[set] maximum Elo"},
      {"advantage",
       [](UI& ui, const CCommandCall& c) {
         double x = ui.Model.eloAdvantage;
         GetSet(x, c.parameters, c.out);
         ui.Model.eloAdvantage = x;
         return 0;
       },
       "advantage [x] ... get[set] advantage of playing first"},
      {"drawelo",
       [](UI& ui, const CCommandCall& c) {
         double x = ui.Model.eloDraw;
         GetSet(x, c.parameters, c.out);
         ui.Model.eloDraw = x;
         return 0;
       },
       "drawelo [x] ..... get[set] draw Elo"},
      {"prior",
       [](UI& ui, const CCommandCall& c) {
         ui.SetPrior(c.parameters, c.out);
         return 0;
       },
       "prior [x] ....... get[set] prior (= number of virtual draws)"},
      {"resolution",
       [](UI& ui, const CCommandCall& c) {
         GetSet(ui.Resolution, c.parameters, c.out);
         return 0;
       },
       "resolution [n] .. get[set] resolution"},
      {"confidence",
       [](UI& ui, const CCommandCall& c) {
         GetSet(ui.Confidence, c.parameters, c.out);
         return 0;
       },
       "confidence ...... get[set] level of confidence intervals"},
      {"p",
       [](UI& ui, const CCommandCall& c) {
         ui.PrintProbability(c.parameters, c.out);
         return 0;
       },
       "p <w> <b> <r> ... probability of result <r> with Elos <w> and <b>"},
      {"likelihood",
       [](UI& ui, const CCommandCall& c) {
         ui.PrintLikelihood(c.out);
         return 0;
       },
       "likelihood ...... log-likelihood of the current Elo list"},
      {"prediction",
       [](UI& ui, const CCommandCall& c) {
         ui.OpenPrediction(c.in, c.out);
         return 0;
       },
       "prediction ...... open prediction interface"},
      {"plotres",
       [](UI& ui, const CCommandCall& c) {
         ui.PlotResults(c.parameters, c.out);
         return 0;
       },
       "plotres [i] [M] . plot result likelihoods as a function of rating "
       "diff:\n"
       "i: number of intervals (default = 21)\n"
       "M: maximum rating difference (default = 500)"},
      {"plotdraw",
       [](UI& ui, const CCommandCall& c) {
         ui.PlotDraws(c.parameters, c.out);
         return 0;
       },
       "plotdraw [n] [d]  plot draw frequency as a function of average rating\n"
       "n: number of games per group (default = 100)\n"
       "d: maximum rating difference (default = 100)"},
      {"mm",
       [](UI& ui, const CCommandCall& c) {
         ui.FitMinorizationMaximization(c.parameters, c.out);
         return 0;
       },
       "mm [a] [d] ...... compute maximum-likelihood Elos:\n"
       "a: flag to compute advantage (default = 0)\n"
       "d: flag to compute elodraw (default = 0)"},
      {"elostat",
       [](UI& ui, const CCommandCall& c) {
         ui.FitELOstat(c.out);
         return 0;
       },
       "elostat ......... compute ratings with ELOstat algorithm"},
      {"elo",
       [](UI& ui, const CCommandCall& c) {
         ui.GetSetRating(c.parameters, c.out);
         return 0;
       },
       "elo [p] [elo] ... get[set] Elo of player number p"},
      {"jointdist",
       [](UI& ui, const CCommandCall& c) {
         ui.ComputeJointDist(c.parameters, c.in, c.out);
         return 0;
       },
       "jointdist [p] ... compute intervals from joint distribution"},
      {"exactdist",
       [](UI& ui, const CCommandCall& c) {
         ui.ComputeExactDist(c.parameters, c.in, c.out);
         return 0;
       },
       "exactdist [p] ... compute intervals assuming exact opponent Elos"},
      {"variance",
       [](UI& ui, const CCommandCall&) {
         ui.ComputeVariance();
         return 0;
       },
       "variance ........ compute intervals with the diagonal of the Hessian"},
      {"covariance",
       [](UI& ui, const CCommandCall& c) {
         ui.ComputeCovarianceIntervals(c.out);
         return 0;
       },
       "covariance ...... compute intervals with the full Hessian"},
      {"los",
       [](UI& ui, const CCommandCall& c) {
         ui.WriteLikelihoodOfSuperiority(c.parameters, c.out);
         return 0;
       },
       "los [f] [p] [w] . likelihood of superiority "
       "(f=first,p=players,w=width)"},
      {"advdist",
       [](UI& ui, const CCommandCall& c) {
         ui.ShowAdvantageDist(c.in, c.out);
         return 0;
       },
       "advdist ......... likelihood distribution of advantage"},
      {"drawdist",
       [](UI& ui, const CCommandCall& c) {
         ui.ShowDrawEloDist(c.in, c.out);
         return 0;
       },
       "drawdist ........ likelihood distribution of drawelo"},
      {"pairstats",
       [](UI& ui, const CCommandCall& c) {
         ui.PrintPairStatistics(c.parameters, c.out);
         return 0;
       },
       "pairstats i j ... get stats between players i and j"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "EloRating commands";
  static constexpr const char* tszHelpOrder[] = {
      "advantage", "drawelo", "prior", "elo", "mm", "elostat", "",
      "ratings", "details", "offset", "scale", "",
      "p", "likelihood", "prediction", "",
      "plotres", "plotdraw", "",
      "confidence", "variance", "covariance", "los", "",
      "minelo", "maxelo", "resolution", "jointdist", "exactdist", "advdist",
      "drawdist", "",
      "pairstats", ""};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");
};

namespace {
const double Tolerance = 0.00001;

// Orders player numbers by decreasing rating. A rating that is not a number
// sorts after every other, so that the order stays well defined.
struct CHigherRating {
  const std::vector<double>& velo;
  bool operator()(int a, int b) const {
    double x = velo[a], y = velo[b];
    if (std::isnan(y)) return !std::isnan(x);
    return x > y;
  }
};


// Halves are rounded away from zero.
void WriteRounded(std::ostream& out, double v) {
  if (!std::isfinite(v)) {
    out << v;
    return;
  }
  out << long(v > 0 ? v + 0.5 : v - 0.5);
}

float SumOfCounts(const CCondensedResult& r) {
  return r.w_ij + r.d_ij + r.l_ij + r.w_ji + r.d_ji + r.l_ji;
}

double ScoreOfOwner(const CCondensedResult& r) {
  return r.w_ij + r.l_ji + (r.d_ij + r.d_ji) / 2;
}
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
  if (const auto* entry = FindCommand<Commands>(command))
    return entry->pHandler(*this, {parameters, in, out});
  return CConsoleUI::ProcessCommand(command, parameters, in, out);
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
  CResultSet rs;
  for (int k = 1; k <= 5; k++) {
    rs.Append(0, 1, 2);
    CCondensedResults crs(rs);
    crs.AddPrior(Prior);
    CBradleyTerry bt(crs);
    bt.eloAdvantage = Model.eloAdvantage;
    bt.eloDraw = Model.eloDraw;
    bt.MinorizationMaximization(0, 0, Tolerance);
    out << k << "-0 : +" << bt.velo[0] - bt.velo[1] << "\n";
  }
}

// elo [p] [elo]: shows player p's displayed rating; a second value replaces
// the model rating as given.
void CEloRatingCUI::GetSetRating(const char* parameters, std::ostream& out) {
  std::istringstream is(parameters);
  unsigned p = 0;
  is >> p;
  if (p >= unsigned(GetPlayers())) {
    out << "Player out of range (should be in 0-" << GetPlayers() - 1
        << ")\n";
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
  out << "Error: unknow player " << name << "\n";
}

////////////////////////////////////////////////////////////////////////////
// Fits
////////////////////////////////////////////////////////////////////////////

void CEloRatingCUI::FitMinorizationMaximization(const char* parameters,
                                                std::ostream& out) {
  int a = 0, d = 0;
  std::istringstream(parameters) >> a >> d;
  CStopwatch stopwatch;
  Model.MinorizationMaximization(a, d, Tolerance);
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
  Model.ELOstat(Tolerance);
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

void CEloRatingCUI::SortOrder() {
  std::sort(vOrder.begin(), vOrder.end(), CHigherRating{Model.velo});
}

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
}  // namespace

void CEloRatingCUI::ListRatings(const char* parameters, std::ostream& out) {
  int min = 1;
  std::string fileName;
  int fFullRank = 0;
  std::istringstream(parameters) >> min >> fileName >> fFullRank;
  if (min < 1) min = 1;
  std::set<std::string> names = ReadNames(fileName);

  SortOrder();
  CCondensedResults crs(ResultSet);
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  int w = std::max(NameWidth, 4);

  out << std::right << std::setw(3) << "Rank" << " " << std::left
      << std::setw(w) << "Name" << " " << std::right << std::setw(7) << "Elo"
      << " " << std::setw(9) << "Diff" << " " << std::setw(5) << "  +" << " "
      << std::setw(7) << "  -" << " " << std::setw(10) << "Games" << " "
      << std::setw(6) << "Score" << " " << std::setw(9) << "Oppo." << " "
      << std::setw(6) << "Draws" << " " << std::setw(6) << "Win" << " "
      << std::setw(15) << "W-L-D" << " " << "\n";

  int listed = 0;
  double previous = 0;
  for (int r = 0; r < GetPlayers(); r++) {
    int p = vOrder[r];
    float G = crs.CountGames(p);
    if (G < min) continue;
    if (!names.empty() && names.count(vName[p]) == 0) continue;
    listed++;
    double S = crs.Score(p);
    float D = crs.CountDraws(p);
    double W = S - D / 2;
    double L = G - W - D;
    double rating = DisplayedRating(p);
    double difference = listed == 1 ? 0 : rating - previous;
    previous = rating;

    out << std::right << std::setw(4) << (fFullRank ? r + 1 : listed) << " "
        << std::left << std::setw(w) << vName[p] << " " << std::right
        << std::fixed << std::setprecision(2) << std::setw(8) << rating << " "
        << std::setw(8) << difference << " " << std::setw(7)
        << EloScale * vUpper[p] << " " << std::setw(7) << EloScale * vLower[p]
        << " " << std::setprecision(0) << std::setw(8) << G << " "
        << std::setprecision(2) << std::setw(6) << 100 * S / G << "% "
        << " " << std::setw(7)
        << CondensedResults.AverageOpponent(p, Model.velo.data()) * EloScale +
               EloOffset
        << " " << std::setw(6) << 100 * D / G << "% " << std::setw(6)
        << 100 * W / G << "% " << std::setprecision(0) << std::setw(9) << W
        << "-" << L << "-" << D << "\n";
  }
  out.flags(flags);
  out.precision(precision);
}

void CEloRatingCUI::ListDetails(std::ostream& out) {
  SortOrder();
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out << std::fixed << std::setprecision(1);
  CCondensedResults crs(ResultSet);
  int w = std::max(NameWidth, 4);
  CHigherRating higher{Model.velo};

  for (int r = 1; r <= GetPlayers(); r++) {
    int p = vOrder[r - 1];
    float G = crs.CountGames(p);
    double S = crs.Score(p);
    out << std::right << std::setw(4) << r << " " << std::left << std::setw(w)
        << vName[p] << " " << std::right << std::setw(5);
    WriteRounded(out, DisplayedRating(p));
    out << " " << std::setw(5) << G << " (" << std::setw(5) << S << " : "
        << std::setw(5) << G - S << ") \n";

    std::vector<const CCondensedResult*> vEntry;
    for (int k = 0; k < crs.GetOpponents(p); k++)
      vEntry.push_back(&crs.GetResult(p, k));
    std::sort(vEntry.begin(), vEntry.end(),
              [&](const CCondensedResult* a, const CCondensedResult* b) {
                return higher(a->Opponent, b->Opponent);
              });
    for (const CCondensedResult* e : vEntry) {
      float g = SumOfCounts(*e);
      double s = ScoreOfOwner(*e);
      out << std::setw(4) << " " << " " << std::left << std::setw(w) << " "
          << " " << std::right << std::setw(5) << " " << " " << std::setw(5)
          << g << " (" << std::setw(5) << s << " : " << std::setw(5) << g - s
          << ") " << std::left << std::setw(w) << vName[e->Opponent] << " "
          << std::right << std::setw(5);
      WriteRounded(out, DisplayedRating(e->Opponent));
      out << "\n";
    }
  }
  out.flags(flags);
  out.precision(precision);
}
