// The headtohead and compare commands: the counts from each player's side,
// and the deviations and LOS against an independent inverse of the
// information matrix, or the intervals they are approximated from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "distribution/NormInv.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

using Matrix = std::vector<std::vector<double>>;
using Record = std::map<std::string, std::string>;

// Games among players; the lower numbers win more often, so that the
// ratings spread. Players 0 and `players - 1` never meet.
struct CFixture {
  CResultSet rs;
  std::vector<std::string> names;
  explicit CFixture(int players, int games = 150) {
    for (int p = 0; p < players; p++)
      names.push_back("Player" + std::to_string(p));
    unsigned x = 77;
    auto next = [&x](unsigned n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    for (int g = 0; g < games; g++) {
      const unsigned w = next(players), b = next(players);
      const bool fApart =
          std::min(w, b) == 0 && std::max(w, b) == unsigned(players - 1);
      if (w == b || fApart) continue;
      const unsigned r = next(4);  // 0, 1, 2, or 3: the better one wins
      rs.Append(w, b, r < 3 ? r : (w < b ? 2 : 0));
    }
  }
};

// The records of a CSV table, keyed by the header's fields (no field of
// these tables holds a comma).
std::vector<Record> CsvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(text)) {
    std::vector<std::string> fields;
    std::istringstream is(line);
    for (std::string f; std::getline(is, f, ',');) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  std::vector<Record> records;
  for (size_t r = 1; r < rows.size(); r++) {
    Record record;
    for (size_t c = 0; c < rows[0].size(); c++)
      record[rows[0][c]] = c < rows[r].size() ? rows[r][c] : "";
    records.push_back(record);
  }
  return records;
}

double Number(const Record& record, const std::string& field) {
  const std::string& text = record.at(field);
  return text.empty() ? NAN : std::stod(text);
}

// Natural log of the probability of a game's result (2 White wins, 1 draw,
// 0 Black wins) at White's rating minus Black's, written apart from the
// model: W = 1 / (1 + 10^((draw - advantage - delta) / 400)), L likewise.
double LogProbability(double delta, unsigned result, double advantage,
                      double draw) {
  const double w = 1 / (1 + std::pow(10.0, (draw - advantage - delta) / 400));
  const double l = 1 / (1 + std::pow(10.0, (draw + advantage + delta) / 400));
  return std::log(result == 2 ? w : result == 0 ? l : 1 - w - l);
}

// Minus the Hessian of the log-likelihood of the games in the ratings (Elo
// of the model), each game's curvature by a central difference.
Matrix Information(const CResultSet& rs, const CEloRatingCUI& cui) {
  const CBradleyTerry& model = cui.GetModel();
  const size_t n = model.velo.size();
  Matrix info(n, std::vector<double>(n, 0.0));
  const double h = 0.5;
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const unsigned w = rs.GetWhite(g), b = rs.GetBlack(g);
    auto f = [&](double d) {
      return LogProbability(model.velo[w] - model.velo[b] + d, rs.GetResult(g),
                            model.eloAdvantage, model.eloDraw);
    };
    const double c = -(f(h) - 2 * f(0) + f(-h)) / (h * h);
    info[w][w] += c;
    info[b][b] += c;
    info[w][b] -= c;
    info[b][w] -= c;
  }
  return info;
}

// Gauss-Jordan with partial pivoting.
Matrix Inverse(Matrix a) {
  const size_t n = a.size();
  Matrix inv(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; i++) inv[i][i] = 1;
  for (size_t c = 0; c < n; c++) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; r++)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    std::swap(inv[c], inv[pivot]);
    const double d = a[c][c];
    for (size_t k = 0; k < n; k++) a[c][k] /= d, inv[c][k] /= d;
    for (size_t r = 0; r < n; r++) {
      if (r == c) continue;
      const double m = a[r][c];
      for (size_t k = 0; k < n; k++)
        a[r][k] -= m * a[c][k], inv[r][k] -= m * inv[c][k];
    }
  }
  return inv;
}

// The ratings sum to 0, so their covariance is the pseudo-inverse of the
// information, whose null space is the constant vector:
// (H + 11'/n)^-1 - 11'/n.
Matrix Covariance(const Matrix& info) {
  const size_t n = info.size();
  Matrix shifted = info;
  for (auto& row : shifted)
    for (double& x : row) x += 1.0 / n;
  Matrix c = Inverse(shifted);
  for (auto& row : c)
    for (double& x : row) x -= 1.0 / n;
  return c;
}

double Phi(double x) { return std::erfc(-x / std::sqrt(2.0)) / 2; }

double Scale(CEloRatingCUI& cui) {
  return std::stod(PreciseCommand(cui, "scale"));
}

std::vector<Record> Table(CEloRatingCUI& cui, const std::string& command,
                          const std::string& parameters) {
  return CsvRecords(PreciseCommand(cui, command, parameters));
}

// Rating difference of a over b on the displayed scale.
double Difference(const CEloRatingCUI& cui, double scale, int a, int b) {
  return (cui.GetModel().velo[a] - cui.GetModel().velo[b]) * scale;
}

class HeadToHead : public ::testing::Test {
 protected:
  static const int Players = 6;
  CFixture f{Players};
  CEloRatingCUI cui{f.rs, f.names};

  void SetUp() override {
    PreciseCommand(cui, "format", "csv");
    PreciseCommand(cui, "prior", "0");
  }
};

TEST_F(HeadToHead, CountsRealGamesFromThePlayersSideTiesByNumber) {
  PreciseCommand(cui, "prior", "2");  // virtual draws are not counted
  for (int p = 0; p < Players; p++) {
    std::map<int, std::vector<int>> counts;  // wins, losses, draws
    for (unsigned g = 0; g < f.rs.GetGames(); g++) {
      const int w = int(f.rs.GetWhite(g)), b = int(f.rs.GetBlack(g));
      const unsigned r = f.rs.GetResult(g);
      if (w != p && b != p) continue;
      std::vector<int>& c = counts[w == p ? b : w];
      c.resize(3);
      if (r == 1)
        c[2]++;
      else
        c[(r == 2) == (w == p) ? 0 : 1]++;
    }
    const std::vector<Record> rows =
        Table(cui, "headtohead", std::to_string(p));
    ASSERT_EQ(counts.size(), rows.size()) << p;
    auto expected = counts.begin();  // every rating is 0: by number
    for (const Record& row : rows) {
      const std::vector<int>& c = (expected++)->second;
      EXPECT_EQ(std::prev(expected)->first, Number(row, "opponent"));
      EXPECT_EQ(c[0], Number(row, "wins"));
      EXPECT_EQ(c[1], Number(row, "losses"));
      EXPECT_EQ(c[2], Number(row, "draws"));
      EXPECT_EQ(c[0] + c[1] + c[2], Number(row, "games"));
      EXPECT_DOUBLE_EQ((c[0] + c[2] / 2.0) / (c[0] + c[1] + c[2]),
                       Number(row, "score"));
      EXPECT_EQ("none", row.at("sd_from"));  // no intervals yet
      EXPECT_TRUE(std::isnan(Number(row, "sd")));
      EXPECT_TRUE(std::isnan(Number(row, "los")));
    }
  }
}

// After the covariance, every deviation and LOS is the independent
// inverse's, compare gives headtohead's numbers and the los entry exactly.
TEST_F(HeadToHead, CovarianceDeviationsMatchAnIndependentInverse) {
  PreciseCommand(cui, "mm", "1 1");
  PreciseCommand(cui, "covariance");
  const double scale = Scale(cui);
  const Matrix c = Covariance(Information(f.rs, cui));
  const std::vector<Record> los = Table(cui, "los", "");
  for (int p = 0; p < Players; p++) {
    const std::vector<Record> rows =
        Table(cui, "headtohead", std::to_string(p));
    ASSERT_FALSE(rows.empty());
    double previous = INFINITY;
    for (const Record& row : rows) {
      const int o = int(Number(row, "opponent"));
      EXPECT_LE(cui.GetModel().velo[o], previous);  // the strongest first
      previous = cui.GetModel().velo[o];
      const double sd = scale * std::sqrt(c[p][p] + c[o][o] - 2 * c[p][o]);
      const double diff = Difference(cui, scale, p, o);
      EXPECT_EQ("covariance", row.at("sd_from"));
      EXPECT_NEAR(diff, Number(row, "diff"), 1e-9);
      EXPECT_NEAR(sd, Number(row, "sd"), 1e-4 * sd) << p << " " << o;
      EXPECT_NEAR(Phi(diff / sd), Number(row, "los"), 1e-5);

      const Record pair =
          Table(cui, "compare", std::to_string(p) + " " + std::to_string(o))
              .at(0);
      EXPECT_EQ(row.at("diff"), pair.at("diff"));
      EXPECT_EQ(row.at("sd"), pair.at("sd"));
      EXPECT_EQ(row.at("los"), pair.at("los"));
      EXPECT_EQ(row.at("games"), pair.at("games"));
      EXPECT_NEAR(NormInv(0.95) * sd, Number(pair, "half_width"), 1e-3);
      int entries = 0;
      for (const Record& entry : los) {
        if (entry.at("row") != std::to_string(p) ||
            entry.at("column") != std::to_string(o))
          continue;
        EXPECT_EQ(entry.at("los"), pair.at("los"));
        entries++;
      }
      EXPECT_EQ(1, entries);
    }
  }
  // A pair that never met: no games, the difference still compared.
  const Record apart = Table(cui, "compare", "0 5").at(0);
  EXPECT_EQ(0, Number(apart, "games"));
  EXPECT_NEAR(scale * std::sqrt(c[0][0] + c[5][5] - 2 * c[0][5]),
              Number(apart, "sd"), 1e-4 * Number(apart, "sd"));
}

// Without the covariance the deviation comes from the variance intervals:
// each player's 1 / H_ii, the pair's their sum.
TEST_F(HeadToHead, ApproximateFromTheVarianceIntervals) {
  PreciseCommand(cui, "mm", "1 1");
  const double scale = Scale(cui);
  const Matrix info = Information(f.rs, cui);
  for (int p = 0; p < Players; p++)
    for (const Record& row : Table(cui, "headtohead", std::to_string(p))) {
      const int o = int(Number(row, "opponent"));
      const double sd = scale * std::sqrt(1 / info[p][p] + 1 / info[o][o]);
      const double diff = Difference(cui, scale, p, o);
      EXPECT_EQ("intervals", row.at("sd_from"));
      EXPECT_EQ("variance", row.at("intervals"));
      EXPECT_EQ(0.95, Number(row, "interval_confidence"));
      EXPECT_NEAR(sd, Number(row, "sd"), 1e-4 * sd) << p << " " << o;
      EXPECT_NEAR(Phi(diff / sd), Number(row, "los"), 1e-5);
    }
}

// Asymmetric intervals: a player's deviation is his mean half-width over
// the quantile of their level, whatever the confidence set since.
TEST_F(HeadToHead, ApproximateFromAsymmetricIntervals) {
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "confidence", "0.8");
  PreciseCommand(cui, "exactdist");
  PreciseCommand(cui, "confidence", "0.9");
  const double scale = Scale(cui);
  const double z = NormInv(0.8);
  auto sigma = [&](int i) {
    return (cui.GetLower()[i] + cui.GetUpper()[i]) / 2 / z;
  };
  ASSERT_NE(cui.GetLower()[0], cui.GetUpper()[0]);
  const Record pair = Table(cui, "compare", "1 2").at(0);
  const double sd = scale * std::hypot(sigma(1), sigma(2));
  EXPECT_EQ("exactdist", pair.at("intervals"));
  EXPECT_EQ(0.8, Number(pair, "interval_confidence"));
  EXPECT_NEAR(sd, Number(pair, "sd"), 1e-9 * sd);
  EXPECT_EQ(0.9, Number(pair, "confidence"));
  EXPECT_NEAR(NormInv(0.9) * sd, Number(pair, "half_width"), 1e-9 * sd);
}

// The covariance stands for the ratings and parameters it was computed
// for: any change of them leaves the intervals' approximation; commands
// that change none of them keep it (a fit that ends where it started
// too), and los computes it for the current ratings.
TEST_F(HeadToHead, CovarianceOnlyWhileTheModelIsUnchanged) {
  struct {
    const char* command;
    const char* parameters;
    const char* sdFrom;
  } const tCase[] = {
      {"elo", "1 50", "intervals"},        {"advantage", "20", "intervals"},
      {"drawelo", "50", "intervals"},      {"prior", "1", "intervals"},
      {"mm", "1 1", "intervals"},          {"elostat", "", "intervals"},
      {"confidence", "0.8", "covariance"}, {"scale", "2", "covariance"},
      {"ratings", "", "covariance"},       {"mm", "", "covariance"},
      {"offset", "2500 1", "covariance"},
  };
  for (const auto& t : tCase) {
    CEloRatingCUI fresh(f.rs, f.names);
    PreciseCommand(fresh, "format", "csv");
    PreciseCommand(fresh, "mm");
    PreciseCommand(fresh, "covariance");
    PreciseCommand(fresh, t.command, t.parameters);
    EXPECT_EQ(t.sdFrom, Table(fresh, "compare", "0 1").at(0).at("sd_from"))
        << t.command;
  }
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "los");
  const Record before = Table(cui, "compare", "0 1").at(0);
  EXPECT_EQ("covariance", before.at("sd_from"));
  // The offset moves every displayed rating alike: no difference changes.
  PreciseCommand(cui, "offset", "2500 1");
  EXPECT_EQ(before.at("diff"), Table(cui, "compare", "0 1").at(0).at("diff"));
}

// Two pairs that never met: their ratings cannot be compared, by the
// covariance or by the intervals.
TEST(HeadToHeadGroups, PlayersOfSeparateGroupsAreNotCompared) {
  CResultSet rs;
  for (unsigned pair : {0u, 2u}) {
    rs.Append(pair, pair + 1, 2);
    rs.Append(pair + 1, pair, 1);
  }
  const std::vector<std::string> names = {"A", "B", "C", "D"};
  CEloRatingCUI cui(rs, names);
  PreciseCommand(cui, "format", "csv");
  PreciseCommand(cui, "mm");
  for (const char* intervals : {"variance", "covariance"}) {
    PreciseCommand(cui, intervals);
    const Record apart = Table(cui, "compare", "0 2").at(0);
    EXPECT_TRUE(std::isnan(Number(apart, "sd"))) << intervals;
    EXPECT_TRUE(std::isnan(Number(apart, "los"))) << intervals;
    const Record met = Table(cui, "compare", "0 1").at(0);
    EXPECT_GT(Number(met, "sd"), 0) << intervals;
  }
  PreciseCommand(cui, "format", "text");
  EXPECT_EQ("Player 2 (C) against 1 opponent",
            Lines(PreciseCommand(cui, "headtohead", "2")).at(0));
}

}  // namespace
