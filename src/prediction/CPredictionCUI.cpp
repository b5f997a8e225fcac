/*
 * Drives the forecast of a tournament's final standings from typed commands. Editing the results
 * fills the game list and the player names, after which each player gets a rating and a spread
 * looked up by name in the rating model. The simulate command hands these, with the rounds and
 * scores, to a fresh simulation, and prints its outcome as a text table or as records. The rating,
 * spread and name vectors are parallel: one index means the same player in all three and in the
 * games.
 */
#include "prediction/CPredictionCUI.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "prediction/CRandom.h"
#include "prediction/CTournamentSimulation.h"
#include "rating/CEloRatingCUI.h"
#include "report/CTableWriter.h"
#include "results/CResultSetCUI.h"

namespace {
// Rating and spread of a player who is not in the rating list.
const double UnknownElo = 0.0;
// The simulation multiplies the spread by a normal deviate, so an unknown player's strength varies
// widely between tournaments: a deviate of 0.5 puts it at 500, one of -1.2 at -1200.
const double UnknownStdDev = 1000.0;
}  // namespace

// Being nested, the struct may name the private members of the interface in its tables.
struct CPredictionCUI::Commands {
  using UI = CPredictionCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
      {"results", Run<&UI::EditResults>,
       "results ......... open interface to define players and results"},
      {"players", Run<&UI::ListPlayers>, "players ......... list players"},
      {"elo", Run<&UI::GetSetEntry<&UI::vElo>>,
       "elo n [x] ....... get[set] elo of player number n"},
      {"stddev", Run<&UI::GetSetEntry<&UI::vStdDev>>,
       "stddev n [x] .... get[set] standard deviation of player number n"},
      {"simulations", Setting<&UI::Simulations, &UI::Range>,
       "simulations [n] . get[set] number of simulations"},
      {"rounds", Setting<&UI::Rounds, &UI::Range>,
       "rounds [n] ...... get[set] number of (double) rounds"},
      {"lossscore", Run<&UI::GetSetScore<0>>,
       "lossscore [n] ... get[set] score obtained when losing"},
      {"drawscore", Run<&UI::GetSetScore<1>>,
       "drawscore [n] ... get[set] score obtained when drawing"},
      {"winscore", Run<&UI::GetSetScore<2>>,
       "winscore [n] .... get[set] score obtained when winning"},
      {"multiplier", Setting<&UI::Multiplier>,
       "multiplier [x] .. get[set] score multiplier"},
      {"simulate", Run<&UI::Simulate>,
       "simulate [n]..... run simulations (n = rng seed)"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Prediction commands";
  static constexpr const char* tszHelpOrder[] = {
      "results",     "players", "elo",       "stddev",    "",
      "simulations", "rounds",  "lossscore", "drawscore", "winscore",
      "multiplier",  "",        "simulate"};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");

  // The values the settings accept; any other is refused when it is set.
  static constexpr double Unbounded = std::numeric_limits<double>::infinity();
  // At least one simulation is required because the means divide by their number. Zero rounds is
  // accepted and leaves no game to play.
  static constexpr CParameterRange tRange[] = {
      {"simulations", 1, true, Unbounded, false, nullptr, 0, 0},
      {"rounds", 0, true, Unbounded, false, nullptr, 0, 0},
      {nullptr, 0, false, 0, false, nullptr, 0, 0},
  };
};

const CParameterRange* CPredictionCUI::Range(const char* name) {
  return FindParameterRange(Commands::tRange, name);
}

// The variances are read once, here, into a vector that must already have its full size, as only a
// raw pointer is passed. The ratings are read anew at each take-over. Whole scores 0, 1, 2 with
// the multiplier 0.5 stand for 0, 0.5 and 1 point, and let the simulation add points as integers.
CPredictionCUI::CPredictionCUI(CEloRatingCUI& rating, int status)
    : CConsoleUI(&rating, status),
      cuiRating(rating),
      vVariance(rating.GetModel().GetPlayers(), 0.0),
      Simulations(100000),
      Rounds(1),
      tScore{0, 1, 2},
      Multiplier(0.5) {
  rating.GetModel().GetVariance(vVariance.data());
}

void CPredictionCUI::PrintLocalPrompt(std::ostream& out) const {
  out << "Prediction";
}

int CPredictionCUI::ProcessCommand(const char* command, const char* parameters,
                                   std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

// The user edits the tournament's players and games in a result-set
// interface; the ratings are then taken over afresh.
void CPredictionCUI::EditResults(std::istream& in, std::ostream& out) {
  {
    CResultSetCUI cui(rs, vName, this, Modal);
    cui.MainLoop(in, out);
  }
  TakeOverRatings();
}

// Every tournament player gets the model rating and spread of the first
// rating-list player of the same name. Rating-list entries without a usable
// rating (names beyond the model's players, players without games, whose
// variance is not finite) are passed over, so such a player counts as
// unknown.
void CPredictionCUI::TakeOverRatings() {
  const std::vector<std::string>& vRatedName = cuiRating.GetNames();
  const std::vector<double>& velo = cuiRating.GetModel().velo;
  // The smallest of the three sizes keeps j valid in the names, the ratings and the variances
  // alike.
  const std::size_t rated =
      std::min({vRatedName.size(), velo.size(), vVariance.size()});
  // Starting from the defaults drops values typed with elo or stddev, and gives both vectors the
  // length of the name list, which the simulation's constructor and the listing rely on.
  vElo.assign(vName.size(), UnknownElo);
  vStdDev.assign(vName.size(), UnknownStdDev);
  // The inner loop runs downwards and does not stop at a match, so the lowest index is written
  // last and wins: with usable entries 5 and 2 of the same name, 5 is stored first and 2 replaces
  // it.
  for (std::size_t i = 0; i < vName.size(); i++)
    for (std::size_t j = rated; j-- > 0;)
      if (vRatedName[j] == vName[i] && std::isfinite(velo[j]) &&
          std::isfinite(vVariance[j]) && vVariance[j] >= 0) {
        vElo[i] = velo[j];
        vStdDev[i] = std::sqrt(vVariance[j]);
      }
}

void CPredictionCUI::ListPlayers(std::ostream& out) const {
  out << std::setw(3) << "Num"
      << " " << std::setw(20) << "Name"
      << " " << std::setw(8) << "Elo"
      << " " << std::setw(8) << "Std.Dev."
      << "\n";
  // Numbers count from 0, as the entries of both vectors do.
  for (std::size_t i = 0; i < vName.size(); i++)
    out << std::setw(3) << unsigned(i) << " " << std::setw(20) << vName[i]
        << " " << std::setw(8) << vElo[i] << " " << std::setw(8) << vStdDev[i]
        << "\n";
  out << "(" << vName.size() << " players)\n";
}

// "n [x]": shows entry n, after replacing it by x when text follows n.
template <std::vector<double> CPredictionCUI::*pEntries>
void CPredictionCUI::GetSetEntry(const char* parameters, std::ostream& out) {
  std::vector<double>& v = this->*pEntries;
  CParameterReader reader(parameters);
  int n = 0;
  reader.ReadPlayer("n", vName, n);
  if (Refused(reader, out)) return;
  // The sign is tested first, since a negative n would turn into a huge value in the cast. With no
  // players every n is refused.
  if (n < 0 || size_t(n) >= v.size()) {
    ReportError(out) << "Error: no such player\n";
    return;
  }
  const bool fGiven = !reader.AtEnd();
  if (fGiven) {
    double x = 0;
    reader.ReadDouble("x", x);
    if (Refused(reader, out)) return;
    v[n] = x;
  }
  SettingStream(out, fGiven) << v[n] << "\n";
}

// The command's word names the score in messages.
template <int Result>
void CPredictionCUI::GetSetScore(const CCommandCall& call) {
  // The index 0, 1 or 2 is also the simulation's outcome code, where the opponent scores entry 2
  // minus it, so the order of the three must stay.
  GetSetChecked(tScore[Result], call.word, call.parameters, call.out);
}

void CPredictionCUI::Simulate(const char* parameters, std::ostream& out) const {
  // Without a number the seed stays 0. The generator is built anew for each call, so repeating the
  // command with unchanged data and settings gives the same standings.
  int seed = 0;
  CParameterReader reader(parameters);
  reader.ReadInt("n", seed);
  if (Refused(reader, RemarkStream(out))) return;
  CRandom<uint32_t> random{uint32_t(seed)};
  CTournamentSimulation simulation(cuiRating.GetModel(), vElo, vStdDev, Rounds,
                                   tScore);
  // Must come before the simulation, which starts from the points counted here and plays just the
  // games still lacking. With one round, a game of A as White against B leaves only B against A to
  // be drawn.
  simulation.CountPlayedGames(rs, RemarkStream(out));
  simulation.Simulate(Simulations, random);
  if (GetTableFormat() != ETableFormat::Text)
    WriteStandingRecords(simulation, out);
  else
    PrintTable(simulation, out);
}

void CPredictionCUI::PrintTable(const CTournamentSimulation& simulation,
                                std::ostream& out) const {
  // 11 is the length of the heading "Player name".
  std::size_t width = 11;
  for (const std::string& name : vName) width = std::max(width, name.size());
  const int n = simulation.GetPlayers();
  // Fixed notation and precision outlast this call, unlike setw, so they are saved here and put
  // back at the end.
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  out << std::fixed << std::setprecision(2);

  out << std::right << std::setw(4) << "Rank"
      << " " << std::left << std::setw(int(width) + 1) << "Player name"
      << std::right << std::setw(8) << "Points" << std::setw(8) << "EPoints"
      << std::setw(8) << "StdDev" << std::setw(8) << "ERank"
      << "  ";
  for (int k = 1; k <= n; k++) out << std::setw(3) << k;
  out << "\n";

  for (int r = 0; r < n; r++) {
    const int p = simulation.GetRanked(r);
    out << std::right << std::setw(4) << r + 1 << " " << std::left
        << std::setw(int(width) + 1) << vName[p] << std::right
        << std::setprecision(1) << std::setw(8)
        << simulation.Points(p, Multiplier) << std::setprecision(2)
        << std::setw(8) << simulation.ExpectedPoints(p, Multiplier)
        << std::setw(8) << simulation.StandardDeviation(p, Multiplier)
        << std::setw(8) << simulation.ExpectedRank(p) << "  ";
    // Each share is rounded by itself, so a row need not add up to 100: three equally likely
    // places show 33, 33 and 33.
    for (int k = 0; k < n; k++)
      out << std::setw(3) << simulation.Percentage(p, k);
    out << "\n";
  }
  out.flags(flags);
  out.precision(precision);
}

// One record per player and final place, players in the order of the table;
// the probability of a place is the share of the tournaments that ended so.
void CPredictionCUI::WriteStandingRecords(
    const CTournamentSimulation& simulation, std::ostream& out) const {
  // The calls below must follow the order of these column names. The columns up to erank repeat
  // for each of a player's n places.
  CTableWriter writer(out, GetTableFormat(),
                      {"rank", "player", "name", "points", "epoints", "stddev",
                       "erank", "place", "probability"});
  const int n = simulation.GetPlayers();
  // Held as a double so that the division below keeps its fraction: 25000 of 100000 tournaments
  // give 0.25.
  const double simulations = simulation.GetSimulations();
  for (int r = 0; r < n; r++) {
    const int p = simulation.GetRanked(r);
    for (int k = 0; k < n; k++) {
      writer.Integer(r + 1).Integer(p).Text(vName[size_t(p)]);
      writer.Number(simulation.Points(p, Multiplier));
      writer.Number(simulation.ExpectedPoints(p, Multiplier));
      writer.Number(simulation.StandardDeviation(p, Multiplier));
      writer.Number(simulation.ExpectedRank(p)).Integer(k + 1);
      writer.Number(simulation.GetRankCount(p, k) / simulations);
      writer.EndRecord();
    }
  }
}
