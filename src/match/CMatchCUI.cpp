/*
 * Turns the counts of a match into a text summary or into table records, and lets the user replace
 * the counts or adjust the SPRT and the confidence level. Commands reach their handlers through a
 * table in Commands; the setters change Counts, Subject, Test or Confidence, and every summary
 * computes its figures afresh from these. ComputeFigures feeds both output forms, so text and
 * records agree. An undefined figure travels as NaN and turns into n/a in text, null in a record.
 * Input is checked in full before it replaces stored counts or an SPRT test.
 */
#include "match/CMatchCUI.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <utility>

#include "match/MatchStatistics.h"
#include "report/CTableWriter.h"

namespace {

// Marks an undefined figure. Fixed and Percent show it as n/a, Null writes it to a record, and
// GetSetSprt uses it to spot an Elo bound that was not given.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every figure of the summary, NaN where undefined.
struct CMatchFigures {
  double games;
  // Twice the points, which keeps a drawn game a whole number; divide by 2 before showing it.
  double halfPoints;
  double score;
  double drawRatio;
  CScoreFigures ofGames;
  // Of the pairs only when they are the basis: with fewer pairs they would
  // describe only a part of the match.
  CScoreFigures ofPairs;
  bool fPairsBasis;
  // For figures reported once per match, such as nElo, instead of once for games and once for
  // pairs.
  const CScoreFigures& OfBasis() const {
    return fPairsBasis ? ofPairs : ofGames;
  }
};

// The quantile z sets the width of the confidence intervals for both samples. With no games, score
// and draw ratio are NaN instead of a division by zero.
CMatchFigures ComputeFigures(const CMatchCounts& counts, double z) {
  CMatchFigures f{};
  f.games = double(counts.Games());
  f.halfPoints = double(counts.HalfPoints());
  // Half points over the most that could be had: 24 half points in 20 games give 24 / 40 = 0.6.
  f.score = f.games > 0 ? f.halfPoints / (2 * f.games) : NaN;
  // Counts of pairs alone do not tell the draws, since WL+DD puts a win with a loss and two draws
  // in one class; the ratio is then undefined.
  f.drawRatio =
      counts.fGamesKnown && f.games > 0 ? double(counts.draws) / f.games : NaN;
  f.fPairsBasis = counts.PairsAreBasis();
  f.ofGames = ComputeScoreFigures(GameOutcomeCounts(counts), z);
  COutcomeCounts pairs = PairOutcomeCounts(counts);
  // Emptying the sample, instead of skipping the call, lets ComputeScoreFigures decide what the
  // figures of no pairs are, just as it does for a match without games.
  if (!f.fPairsBasis)
    for (double& n : pairs.count) n = 0;
  f.ofPairs = ComputeScoreFigures(pairs, z);
  return f;
}

// The SPRT on the basis of the figures; none without games.
bool ComputeSprt(const CMatchCounts& counts, const CSprtTest& test,
                 CSprtResult& result) {
  // The result is left untouched here, so callers must look at the return value before they read
  // it.
  if (counts.Games() == 0) return false;
  const COutcomeCounts outcomes = counts.PairsAreBasis()
                                      ? PairOutcomeCounts(counts)
                                      : GameOutcomeCounts(counts);
  result = RunSprt(outcomes, test);
  return true;
}

// A number with a fixed number of decimals, or n/a.
std::string Fixed(double x, int decimals) {
  // Catches infinities as well as NaN, so neither reaches the output as "inf" or "nan".
  if (!std::isfinite(x)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string Percent(double fraction, int decimals) {
  // Tested before the sign is added, otherwise an undefined value would read "n/a%".
  if (!std::isfinite(fraction)) return "n/a";
  return Fixed(100 * fraction, decimals) + "%";
}

// An unknown count must not look like a count of 0, which would say that nothing of the kind
// happened.
std::string Count(bool fKnown, uint64_t n) {
  return fKnown ? std::to_string(n) : "n/a";
}

// "12", "12.5" or n/a.
std::string Points(double halfPoints, double games) {
  // An odd number of half points needs one decimal: 25 gives fmod 1 and "12.5", while 24 gives
  // "12".
  if (games <= 0) return "n/a";
  return Fixed(halfPoints / 2, std::fmod(halfPoints, 2) == 0 ? 0 : 1);
}

// "34.86 +/- 30.10 (4.76 .. 64.96)"
std::string EloText(const CScoreFigures& f) {
  return Fixed(f.elo, 2) + " +/- " + Fixed(f.eloError, 2) + " (" +
         Fixed(f.eloLow, 2) + " .. " + Fixed(f.eloHigh, 2) + ")";
}

// Pads the label with dots so that values line up: "Games " has 6 characters and gets 12 dots to
// reach 18. A label of 17 characters or more gets no dots and pushes its value to the right.
void Line(std::ostream& out, const char* label, const std::string& value) {
  std::string dotted = std::string(label) + " ";
  if (dotted.size() < 18) dotted.append(18 - dotted.size(), '.');
  out << dotted << " " << value << "\n";
}

const char* BasisName(bool fPairs) { return fPairs ? "pairs" : "games"; }

// A null field in CSV and JSON.
void Null(CTableWriter& writer) { writer.Number(NaN); }

// Null keeps an unknown count apart from a real 0 for whoever reads the table.
void CountField(CTableWriter& writer, bool fKnown, uint64_t n) {
  if (fKnown)
    writer.Integer(int64_t(n));
  else
    Null(writer);
}

// The name is empty when the counts were typed in, and for the opponent in a gauntlet's pooled
// record.
void NameField(CTableWriter& writer, const std::string& name) {
  if (name.empty())
    Null(writer);
  else
    writer.Text(name);
}

// Column names in the exact order in which WriteRecord emits its values. Nothing here ties a value
// to its name except position, so a column added, removed or moved must change in both places.
const std::vector<std::string> vRecordField = {"player",
                                               "opponent",
                                               "games",
                                               "wins",
                                               "losses",
                                               "draws",
                                               "points",
                                               "score",
                                               "pairs",
                                               "unpaired",
                                               "ll",
                                               "ld",
                                               "wl_dd",
                                               "wd",
                                               "ww",
                                               "confidence",
                                               "elo",
                                               "elo_low",
                                               "elo_high",
                                               "elo_error",
                                               "elo_pairs",
                                               "elo_pairs_low",
                                               "elo_pairs_high",
                                               "elo_pairs_error",
                                               "basis",
                                               "nelo",
                                               "nelo_error",
                                               "los",
                                               "los_pairs",
                                               "draw_ratio",
                                               "sprt_model",
                                               "sprt_elo0",
                                               "sprt_elo1",
                                               "sprt_alpha",
                                               "sprt_beta",
                                               "llr",
                                               "llr_lower",
                                               "llr_upper",
                                               "llr_percent",
                                               "sprt_verdict"};

// One record of the counts; the SPRT fields are null without a test.
void WriteRecord(CTableWriter& writer, const std::string& player,
                 const std::string& opponent, const CMatchCounts& counts,
                 double confidence, double z, const CSprtTest* pTest) {
  // Every path below must write one value per name of vRecordField, whatever is unknown, or the
  // later values would land under the wrong columns.
  const CMatchFigures f = ComputeFigures(counts, z);
  NameField(writer, player);
  NameField(writer, opponent);
  writer.Integer(int64_t(counts.Games()));
  CountField(writer, counts.fGamesKnown, counts.wins);
  CountField(writer, counts.fGamesKnown, counts.losses);
  CountField(writer, counts.fGamesKnown, counts.draws);
  writer.Number(f.games > 0 ? f.halfPoints / 2 : NaN).Number(f.score);
  CountField(writer, counts.fPairsKnown, counts.Pairs());
  CountField(writer, counts.fPairsKnown, counts.unpaired);
  // Five values, for the columns ll to ww, in the order of the pairs array.
  for (uint64_t n : counts.pairs) CountField(writer, counts.fPairsKnown, n);
  writer.Number(confidence);
  // Games first, then pairs, to match the elo and elo_pairs groups of columns. When the pairs are
  // not the basis, their four values come from an emptied sample.
  for (const CScoreFigures* p : {&f.ofGames, &f.ofPairs})
    writer.Number(p->elo)
        .Number(p->eloLow)
        .Number(p->eloHigh)
        .Number(p->eloError);
  writer.Text(BasisName(f.fPairsBasis));
  writer.Number(f.OfBasis().nelo).Number(f.OfBasis().neloError);
  writer.Number(f.ofGames.los).Number(f.ofPairs.los).Number(f.drawRatio);
  CSprtResult sprt{};
  // A missing test and a match without games both lead to the nulls below; in the second case the
  // test's own parameters are left out too.
  if (pTest && ComputeSprt(counts, *pTest, sprt)) {
    writer.Text(EloModelName(pTest->model)).Number(pTest->elo0);
    writer.Number(pTest->elo1).Number(pTest->alpha).Number(pTest->beta);
    writer.Number(sprt.llr).Number(sprt.lowerBound).Number(sprt.upperBound);
    writer.Number(sprt.percent).Text(VerdictText(sprt.verdict));
  } else {
    // One null for each of the ten columns from sprt_model to sprt_verdict. The branch above
    // writes ten values as well, and the two must stay equal.
    for (int i = 0; i < 10; i++) Null(writer);
  }
  writer.EndRecord();
}

}  // namespace

// Nested in the class so that its tables can name private handlers and settings.
struct CMatchCUI::Commands {
  using UI = CMatchCUI;
  // Each row gives the word, its handler and its help line. The row for "?" has no help line, and
  // so has no place in tszHelpOrder.
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
      {"summary", Run<&UI::WriteSummary>,
       "summary ......... statistics of the match and the SPRT verdict"},
      {"trinomial", Run<&UI::SetTrinomial>,
       "trinomial w l d . set counts of wins, losses and draws"},
      {"pentanomial", Run<&UI::SetPentanomial>,
       "pentanomial a b c d e set counts of pairs (LL, LD, WL+DD, WD, WW)"},
      {"sprt", Run<&UI::GetSetSprt>,
       "sprt [e0 e1 [a [b]]] get[set] SPRT bounds and error rates"},
      {"model", Run<&UI::GetSetModel>,
       "model [m] ....... get[set] Elo model of the SPRT "
       "(logistic|normalized)"},
      {"confidence", Setting<&UI::Confidence, &UI::Range>,
       "confidence [c] .. get[set] level of confidence intervals"},
  };
  // Derived from tCommand at compile time, so the list of words cannot drift from the table.
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Match commands";
  static constexpr const char* tszHelpOrder[] = {
      "summary", "trinomial", "pentanomial", "sprt", "model", "confidence", ""};
  // A new command with a help line must also be entered in tszHelpOrder, or the build stops here.
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");

  // The SPRT's Elo bounds are finite Elo differences of an ordinary test;
  // its error rates below 1/2, so that the lower bound of the LLR is
  // negative and the upper one positive.
  static constexpr CParameterRange tRange[] = {
      {"confidence", 0, false, 1, false, "a fraction is expected, e.g. 0.95", 1,
       100},
      {"e0", -1000, false, 1000, false, nullptr, 0, 0},
      {"e1", -1000, false, 1000, false, nullptr, 0, 0},
      {"alpha", 0, false, 0.5, false, "a fraction is expected, e.g. 0.05", 1,
       100},
      {"beta", 0, false, 0.5, false, "a fraction is expected, e.g. 0.05", 1,
       100},
      {nullptr, 0, false, 0, false, nullptr, 0, 0},
  };
};

// Serves both the confidence setting and the checks in GetSetSprt, so the limits live in one
// table.
const CParameterRange* CMatchCUI::Range(const char* name) {
  return FindParameterRange(Commands::tRange, name);
}

CMatchCUI::CMatchCUI(const CMatchCounts& counts, CSubject subject,
                     CConsoleUI* parent, int status)
    : CConsoleUI(parent, status), Counts(counts), Subject(std::move(subject)) {}

void CMatchCUI::PrintLocalPrompt(std::ostream& out) const { out << "Match"; }

int CMatchCUI::ProcessCommand(const char* command, const char* parameters,
                              std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

// Half of what lies outside the interval belongs to each tail: a confidence of 0.95 gives (1 +
// 0.95) / 2 = 0.975, leaving 0.025 above. It is computed on each use, so a changed confidence
// shows in the next summary.
double CMatchCUI::Quantile() const {
  return NormalQuantile((1 + Confidence) / 2);
}

std::string CMatchCUI::MatchTitle() const {
  // An empty player name is the mark of typed counts, which is why ForgetSubject resets the whole
  // subject.
  if (Subject.player.empty()) return "counts typed in";
  if (!Subject.fGauntlet)
    return Subject.player + " against " + Subject.opponent;
  const size_t n = Subject.vOpponent.size();
  return Subject.player + " against " + std::to_string(n) +
         (n == 1 ? " opponent" : " opponents") + ", pooled";
}

void CMatchCUI::WriteSummary(std::ostream& out) const {
  // The table of opponents is added here for text only; WriteRecords goes through the opponents by
  // itself.
  if (GetTableFormat() == ETableFormat::Text) {
    WriteSummaryText(out);
    if (Subject.fGauntlet) WriteGauntletText(out);
  } else {
    WriteRecords(out);
  }
}

void CMatchCUI::WriteSummaryText(std::ostream& out) const {
  const CMatchCounts& c = Counts;
  const CMatchFigures f = ComputeFigures(c, Quantile());
  Line(out, "Match", MatchTitle());
  Line(out, "Games", std::to_string(c.Games()));
  Line(out, "Wins", Count(c.fGamesKnown, c.wins));
  Line(out, "Losses", Count(c.fGamesKnown, c.losses));
  Line(out, "Draws", Count(c.fGamesKnown, c.draws));
  Line(out, "Points", Points(f.halfPoints, f.games));
  Line(out, "Score", Percent(f.score, 2));
  Line(out, "Pairs", Count(c.fPairsKnown, c.Pairs()));
  Line(out, "Unpaired games", Count(c.fPairsKnown, c.unpaired));
  std::string pentanomial;
  const char* const tszPair[] = {"LL", "LD", "WL+DD", "WD", "WW"};
  // The labels follow the order of the pairs array. With unknown pairs each label stays and reads
  // n/a: "LL n/a, LD n/a" and so on.
  for (int k = 0; k < PairKinds; k++)
    pentanomial += std::string(k ? ", " : "") + tszPair[k] + " " +
                   Count(c.fPairsKnown, c.pairs[k]);
  Line(out, "Pentanomial", pentanomial);
  Line(out, "Elo (games)", EloText(f.ofGames));
  Line(out, "Elo (pairs)", EloText(f.ofPairs));
  const std::string basis = BasisName(f.fPairsBasis);
  // The temporary string behind c_str lives until the end of the whole statement, hence long
  // enough for Line to use it.
  Line(out, ("nElo (" + basis + ")").c_str(),
       Fixed(f.OfBasis().nelo, 2) + " +/- " + Fixed(f.OfBasis().neloError, 2));
  Line(out, "LOS (games)", Percent(f.ofGames.los, 2));
  Line(out, "LOS (pairs)", Percent(f.ofPairs.los, 2));
  Line(out, "Draw ratio", Percent(f.drawRatio, 2));
  std::string basisText = basis;
  // The share is given only when games and pairs are both known, as it explains the choice between
  // them. Each pair covers two games: 40 pairs in 100 games give 80.0%, and the games are then
  // named as the basis with "under 90%" added.
  if (c.fGamesKnown && c.fPairsKnown && c.Games() > 0)
    basisText += " (" + Percent(2 * double(c.Pairs()) / double(c.Games()), 1) +
                 " of the games paired" +
                 (f.fPairsBasis ? ")" : ", under 90%)");
  Line(out, "Basis", basisText);
  CSprtResult sprt{};
  // Three outcomes: a verdict when a test is set and there are games, n/a when a test is set
  // without games, and no line at all when no test is set.
  if (fSprt && ComputeSprt(c, Test, sprt))
    Line(out, "SPRT",
         "LLR " + Fixed(sprt.llr, 2) + " (" + Fixed(sprt.percent, 1) +
             "%), bounds " + Fixed(sprt.lowerBound, 2) + " " +
             Fixed(sprt.upperBound, 2) + ": " + VerdictText(sprt.verdict));
  else if (fSprt)
    Line(out, "SPRT", "n/a");
}

// One row per opponent, Elo from its games.
void CMatchCUI::WriteGauntletText(std::ostream& out) const {
  // The name column grows with the longest name but never gets narrower than 14, which leaves room
  // for its heading.
  size_t width = 14;
  for (const COpponent& o : Subject.vOpponent)
    width = std::max(width, o.name.size());
  // The alignment set by left and right persists in the stream, unlike setw, so the caller's flags
  // are saved here and put back at the end.
  const std::ios::fmtflags flags = out.flags();
  out << "\n"
      << std::left << std::setw(int(width)) << "Opponent" << std::right
      << std::setw(7) << "Games" << std::setw(7) << "Wins" << std::setw(7)
      << "Losses" << std::setw(7) << "Draws" << std::setw(9) << "Score"
      << std::setw(9) << "Elo" << std::setw(9) << "+/-"
      << "\n";
  for (const COpponent& o : Subject.vOpponent) {
    // The same quantile as in the pooled summary, so the error margins are at the same confidence.
    const CMatchFigures f = ComputeFigures(o.counts, Quantile());
    out << std::left << std::setw(int(width)) << o.name << std::right
        << std::setw(7) << o.counts.Games() << std::setw(7) << o.counts.wins
        << std::setw(7) << o.counts.losses << std::setw(7) << o.counts.draws
        << std::setw(9) << Percent(f.score, 2) << std::setw(9)
        << Fixed(f.ofGames.elo, 2) << std::setw(9)
        << Fixed(f.ofGames.eloError, 2) << "\n";
  }
  out.flags(flags);
}

// The match's record, then in a gauntlet one per opponent (without the
// SPRT).
void CMatchCUI::WriteRecords(std::ostream& out) const {
  // One writer for the whole output, so that the match and its opponents share a single table.
  CTableWriter writer(out, GetTableFormat(), vRecordField);
  const double z = Quantile();
  // In a gauntlet the empty opponent name becomes null, which marks the pooled record among those
  // of the opponents.
  WriteRecord(writer, Subject.player, Subject.fGauntlet ? "" : Subject.opponent,
              Counts, Confidence, z, fSprt ? &Test : nullptr);
  // Does not ask for fGauntlet: without opponents in the list the loop adds no records.
  for (const COpponent& o : Subject.vOpponent)
    WriteRecord(writer, Subject.player, o.name, o.counts, Confidence, z,
                nullptr);
}

// Also drops the opponents and the gauntlet flag, otherwise a summary of typed counts would still
// list the opponents of the former match.
void CMatchCUI::ForgetSubject() { Subject = CSubject(); }

// Exactly n counts, each a non-negative integer.
bool CMatchCUI::ReadCounts(const char* parameters, const char* const* names,
                           int n, uint64_t* counts, std::ostream& out) const {
  // On failure the array may be filled in part, so callers use it only after a return of true.
  CParameterReader reader(parameters);
  for (int i = 0; i < n; i++) {
    // Checked before each read, so that a missing count is reported instead of being taken as 0.
    if (reader.AtEnd()) {
      ReportError(out) << "Error: " << n << " counts are expected\n";
      return false;
    }
    unsigned count = 0;
    reader.ReadUnsigned(names[i], count);
    counts[i] = count;
  }
  // Comes before the test for surplus input, so a refused number yields its own message and not
  // one about how many counts there are.
  if (Refused(reader, out)) return false;
  if (!reader.AtEnd()) {
    ReportError(out) << "Error: " << n << " counts are expected\n";
    return false;
  }
  return true;
}

void CMatchCUI::SetTrinomial(const char* parameters, std::ostream& out) {
  static const char* const tszName[] = {"w", "l", "d"};
  uint64_t n[3];
  if (!ReadCounts(parameters, tszName, 3, n, out)) return;
  // Reached only with three accepted counts; after an error the old counts and their subject stay
  // as they were.
  Counts = TrinomialCounts(n[0], n[1], n[2]);
  ForgetSubject();
}

void CMatchCUI::SetPentanomial(const char* parameters, std::ostream& out) {
  static const char* const tszName[] = {"LL", "LD", "WL+DD", "WD", "WW"};
  std::array<uint64_t, PairKinds> n{};
  // Reads into a local array, so a bad fourth or fifth count cannot leave Counts half replaced.
  if (!ReadCounts(parameters, tszName, PairKinds, n.data(), out)) return;
  Counts = PentanomialCounts(n);
  ForgetSubject();
}

// sprt [e0 e1 [alpha [beta]]]: the error rates not given are 0.05.
void CMatchCUI::GetSetSprt(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  // Must be taken before the reads below, which consume the parameters.
  const bool fGiven = !reader.AtEnd();
  // The model is carried over, as it has a command of its own. The error rates are not: after
  // "sprt 0 5 0.1", a later "sprt 0 5" puts alpha back to 0.05.
  CSprtTest test{NaN, NaN, 0.05, 0.05, Test.model};
  reader.ReadDouble("e0", test.elo0);
  reader.ReadDouble("e1", test.elo1);
  reader.ReadDouble("alpha", test.alpha);
  reader.ReadDouble("beta", test.beta);
  if (Refused(reader, out)) return;
  if (fGiven) {
    // Testing e1 is enough, because the first parameter given goes to e0.
    if (std::isnan(test.elo1)) {
      ReportError(out) << "Error: both Elo bounds, e0 and e1, are expected\n";
      return;
    }
    if (!CheckRange(Range("e0"), test.elo0, out) ||
        !CheckRange(Range("e1"), test.elo1, out) ||
        !CheckRange(Range("alpha"), test.alpha, out) ||
        !CheckRange(Range("beta"), test.beta, out))
      return;
    // Written as a negation so that equal bounds are refused as well: "sprt 5 5" would leave two
    // hypotheses with nothing to tell them apart.
    if (!(test.elo0 < test.elo1)) {
      ReportError(out) << "Error: e0 must be less than e1\n";
      return;
    }
    // Stored only after every check, so a refused command leaves the former test in force. The
    // test then outlives newly typed counts, since those commands do not touch it.
    Test = test;
    fSprt = true;
  }
  // Reached both after a change and by a bare "sprt", and shows the stored test, not the local
  // one.
  std::ostream& shown = SettingStream(out, fGiven);
  if (!fSprt) {
    shown << "none\n";
    return;
  }
  shown << "e0 " << Test.elo0 << ", e1 " << Test.elo1 << ", alpha "
        << Test.alpha << ", beta " << Test.beta << "\n";
}

void CMatchCUI::GetSetModel(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  std::string name;
  reader.ReadWord(name);
  if (Refused(reader, out)) return;
  const bool fGiven = !name.empty();
  // The parser is handed the stored model itself, so a known name takes effect at once. This works
  // before any test is set too, as GetSetSprt later copies the model from here.
  if (fGiven && !ParseEloModel(name.c_str(), Test.model)) {
    ReportError(out) << "Error: unknown model " << name
                     << "; logistic or normalized is expected\n";
    return;
  }
  SettingStream(out, fGiven) << EloModelName(Test.model) << "\n";
}
