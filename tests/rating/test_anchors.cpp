#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "model/CBradleyTerry.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "support/CommandOutput.h"

namespace {

// Three groups of players that never met: 0-9, 10-15 and 16-19. Every
// pair of a group plays four games, two with each colour, drawn from the
// model with known ratings; no one wins or loses all his games.
struct CTournament {
  CResultSet rs;
  std::vector<std::string> vName;
  std::vector<int> vGroup;
};

CTournament GenerateTournament() {
  CTournament t;
  const int sizes[] = {10, 6, 4};
  std::mt19937 random(20240519);
  std::uniform_real_distribution<double> uniform(0, 1);
  const double advantage = 30, drawElo = 150;
  int first = 0;
  for (int g = 0; g < 3; g++) {
    std::vector<double> vTrue;
    for (int k = 0; k < sizes[g]; k++) {
      vTrue.push_back(60.0 * k - 30 * sizes[g]);
      t.vName.push_back("P" + std::to_string(first + k));
      t.vGroup.push_back(g);
    }
    for (int a = 0; a < sizes[g]; a++)
      for (int b = 0; b < sizes[g]; b++) {
        if (a == b) continue;
        for (int game = 0; game < 2; game++) {
          const double delta = vTrue[a] - vTrue[b];
          const double win =
              CBradleyTerry::Probability(drawElo - advantage - delta);
          const double loss =
              CBradleyTerry::Probability(drawElo + advantage + delta);
          const double u = uniform(random);
          t.rs.Append(first + a, first + b,
                      u < win          ? 2
                      : u < win + loss ? 0
                                       : 1);
        }
      }
    first += sizes[g];
  }
  return t;
}

// A weight of draws between two players, White first: the virtual draws of
// the prior.
struct CVirtualDraw {
  int White, Black;
  double Weight;
};

// The log-posterior of the games, the virtual draws and the loose anchors'
// priors, in the model's Elo, and its gradient, written from the model's
// formulas: P(win) = 1 / (1 + 10^((D - A - d) / 400)), P(loss) = 1 / (1 +
// 10^((D + A + d) / 400)), a draw the rest, d White's rating minus Black's.
struct CPosterior {
  const CResultSet& rs;
  double A, D;
  std::vector<double> vPriorMean, vPriorSd;  // sd 0: no prior
  std::vector<CVirtualDraw> vDraw;

  // The log-probability of result r at d, and its slope along d.
  double LogProbability(double d, int r, double& slope) const {
    const double L = std::log(10.0) / 400;
    const double win = 1 / (1 + std::pow(10, (D - A - d) / 400));
    const double loss = 1 / (1 + std::pow(10, (D + A + d) / 400));
    if (r == 2) {
      slope = L * (1 - win);
      return std::log(win);
    }
    if (r == 0) {
      slope = -L * (1 - loss);
      return std::log(loss);
    }
    slope = L * (loss * (1 - loss) - win * (1 - win)) / (1 - win - loss);
    return std::log(1 - win - loss);
  }

  // f(White, Black, result, weight) for every game and virtual draw.
  template <class F>
  void ForEachTerm(F f) const {
    for (unsigned g = 0; g < rs.GetGames(); g++)
      f(rs.GetWhite(g), rs.GetBlack(g), rs.GetResult(g), 1.0);
    for (const CVirtualDraw& v : vDraw) f(v.White, v.Black, 1, v.Weight);
  }

  double Value(const std::vector<double>& x) const {
    double sum = 0, slope;
    ForEachTerm([&](int w, int b, int r, double weight) {
      sum += weight * LogProbability(x[w] - x[b], r, slope);
    });
    for (size_t i = 0; i < x.size(); i++)
      if (vPriorSd[i] > 0)
        sum -= std::pow((x[i] - vPriorMean[i]) / vPriorSd[i], 2) / 2;
    return sum;
  }

  std::vector<double> Gradient(const std::vector<double>& x) const {
    std::vector<double> grad(x.size(), 0.0);
    ForEachTerm([&](int w, int b, int r, double weight) {
      double slope;
      LogProbability(x[w] - x[b], r, slope);
      grad[w] += weight * slope;
      grad[b] -= weight * slope;
    });
    for (size_t i = 0; i < x.size(); i++)
      if (vPriorSd[i] > 0)
        grad[i] -= (x[i] - vPriorMean[i]) / (vPriorSd[i] * vPriorSd[i]);
    return grad;
  }
};

using Matrix = std::vector<std::vector<double>>;

// Solves m y = v by Gauss-Jordan elimination with partial pivoting.
std::vector<double> Solve(Matrix m, std::vector<double> v) {
  const size_t n = v.size();
  for (size_t c = 0; c < n; c++) {
    size_t p = c;
    for (size_t r = c + 1; r < n; r++)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    std::swap(m[c], m[p]);
    std::swap(v[c], v[p]);
    for (size_t r = 0; r < n; r++) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (size_t k = c; k < n; k++) m[r][k] -= f * m[c][k];
      v[r] -= f * v[c];
    }
  }
  for (size_t c = 0; c < n; c++) v[c] /= m[c][c];
  return v;
}

// The information (minus the Hessian of the log-posterior) over the free
// variables, by central differences of the gradient.
Matrix Information(const CPosterior& posterior, const std::vector<double>& x,
                   const std::vector<int>& vFree) {
  const double h = 0.01;
  Matrix m(vFree.size(), std::vector<double>(vFree.size()));
  for (size_t b = 0; b < vFree.size(); b++) {
    std::vector<double> up = x, down = x;
    up[vFree[b]] += h;
    down[vFree[b]] -= h;
    const std::vector<double> gu = posterior.Gradient(up);
    const std::vector<double> gd = posterior.Gradient(down);
    for (size_t a = 0; a < vFree.size(); a++)
      m[a][b] = -(gu[vFree[a]] - gd[vFree[a]]) / (2 * h);
  }
  return m;
}

// Newton's method with step halving on the log-posterior over the free
// variables, the others held.
std::vector<double> MaximizePosterior(const CPosterior& posterior,
                                      std::vector<double> x,
                                      const std::vector<int>& vFree) {
  for (int iteration = 0; iteration < 100; iteration++) {
    const std::vector<double> grad = posterior.Gradient(x);
    std::vector<double> g;
    for (int i : vFree) g.push_back(grad[i]);
    const std::vector<double> step = Solve(Information(posterior, x, vFree), g);
    double t = 1, largest = 0;
    const double before = posterior.Value(x);
    std::vector<double> next;
    do {
      next = x;
      for (size_t a = 0; a < vFree.size(); a++) next[vFree[a]] += t * step[a];
      t /= 2;
    } while (!(posterior.Value(next) >= before) && t > 1e-6);  // NaN too
    for (size_t a = 0; a < vFree.size(); a++)
      largest = std::max(largest, std::fabs(next[vFree[a]] - x[vFree[a]]));
    x = next;
    if (largest < 1e-9) break;
  }
  return x;
}

struct CAnchorCase {
  int Player;
  double Rating, Sd;
};

// Fixed anchors in the first group, with a loose one beside them; a loose
// anchor alone in the second; none in the third.
const std::vector<CAnchorCase> Anchors = {
    {0, 2800, 0}, {4, 2650, 0}, {7, 2600, 50}, {12, 2400, 80}};

// The file is the process's own: ctest runs the cases of a suite side by
// side, and a shared file would be truncated under another case's reading.
std::string WriteAnchorFile() {
  const std::string path = ::testing::TempDir() + "anchors_test_" +
                           std::to_string(::getpid()) + ".csv";
  std::ofstream file(path);
  file << "name,rating,sd\n";
  for (const CAnchorCase& a : Anchors)
    file << "\"P" << a.Player << "\", " << a.Rating << ", " << a.Sd << "\n";
  return path;
}

class AnchoredFit : public ::testing::TestWithParam<const char*> {};

// The anchored fit is the maximum of the posterior found by Newton's method
// with the advantage, the draw Elo and the scale of the unanchored fit; the
// group without anchors keeps its unanchored ratings; the covariance and
// variance intervals are those of the inverse of the free players'
// information and of its diagonal, fixed anchors known.
TEST_P(AnchoredFit, MatchesAnIndependentMaximumOfThePosterior) {
  const CTournament t = GenerateTournament();
  std::vector<double> vScore(20, 0.0);
  for (unsigned g = 0; g < t.rs.GetGames(); g++) {
    vScore[t.rs.GetWhite(g)] += t.rs.GetResult(g) / 2.0;
    vScore[t.rs.GetBlack(g)] += 1 - t.rs.GetResult(g) / 2.0;
  }
  for (int i = 0; i < 20; i++)
    ASSERT_TRUE(vScore[i] > 0 && vScore[i] < t.rs.CountGames(i)) << i;
  CEloRatingCUI plain(t.rs, t.vName);
  Command(plain, "prior", "0");
  Command(plain, "mm", GetParam());
  CEloRatingCUI cui(t.rs, t.vName);
  Command(cui, "prior", "0");
  Command(cui, "anchors", WriteAnchorFile());
  Command(cui, "mm", GetParam());

  const CBradleyTerry& model = cui.GetModel();
  EXPECT_EQ(plain.GetModel().eloAdvantage, model.eloAdvantage);
  EXPECT_EQ(plain.GetModel().eloDraw, model.eloDraw);
  const double S = std::stod(Command(cui, "scale"));

  CPosterior posterior{t.rs,
                       model.eloAdvantage,
                       model.eloDraw,
                       std::vector<double>(20, 0.0),
                       std::vector<double>(20, 0.0),
                       {}};
  std::vector<double> x(20, 0.0);
  std::vector<int> vFree;
  std::vector<char> vFixed(20, 0);
  for (const CAnchorCase& a : Anchors) {
    x[a.Player] = a.Rating / S;
    vFixed[a.Player] = a.Sd == 0;
    posterior.vPriorMean[a.Player] = a.Rating / S;
    posterior.vPriorSd[a.Player] = a.Sd / S;
  }
  for (int i = 0; i < 16; i++) {
    if (vFixed[i]) continue;
    vFree.push_back(i);
    x[i] = (t.vGroup[i] == 0 ? 2700 : 2400) / S;
  }
  x = MaximizePosterior(posterior, x, vFree);

  const std::string shown = Command(cui, "ratings");
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(x[i] * S, model.velo[i] * S, 0.5) << "player " << i;
  for (int i = 16; i < 20; i++)
    EXPECT_DOUBLE_EQ(plain.GetModel().velo[i], model.velo[i]);
  EXPECT_NE(std::string::npos, shown.find("2800.00"));

  // At the fit's own ratings, which its intervals describe.
  const Matrix information = Information(posterior, model.velo, vFree);
  const double k = NormInv(0.95);
  Command(cui, "variance");
  for (size_t a = 0; a < vFree.size(); a++)
    EXPECT_NEAR(k / std::sqrt(information[a][a]), cui.GetLower()[vFree[a]],
                1e-3)
        << "player " << vFree[a];
  Command(cui, "covariance");
  for (size_t a = 0; a < vFree.size(); a++) {
    std::vector<double> unit(vFree.size(), 0.0);
    unit[a] = 1;
    const double variance = Solve(information, unit)[a];
    EXPECT_NEAR(k * std::sqrt(variance), cui.GetLower()[vFree[a]], 1e-3)
        << "player " << vFree[a];
  }
  for (int i : {0, 4}) EXPECT_EQ(0, cui.GetLower()[i]);
  Command(plain, "covariance");
  for (int i = 16; i < 20; i++)
    EXPECT_NEAR(plain.GetLower()[i], cui.GetLower()[i], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Flags, AnchoredFit, ::testing::Values("", "1 1"));

// A chain of players, each meeting only his neighbours: player k beats
// player k + 1 twice, draws once and loses once, half of it with each
// colour. The loose anchor at the far end pulls against the games, a
// strain the sweeps pass on one link a sweep, and stop on long before it
// has settled.
TEST(AnchoredFit, ReachesTheMaximumOnALongChain) {
  const int n = 60;
  CTournament t;
  for (int k = 0; k < n; k++) t.vName.push_back("P" + std::to_string(k));
  for (int k = 0; k + 1 < n; k++)
    for (int result : {2, 2, 1, 0}) {
      t.rs.Append(k, k + 1, result);
      t.rs.Append(k + 1, k, 2 - result);
    }
  const std::string path = ::testing::TempDir() + "anchors_chain_" +
                           std::to_string(::getpid()) + ".csv";
  std::ofstream(path) << "P0,3000\nP" << n - 1 << ",0,100\n";
  CEloRatingCUI cui(t.rs, t.vName);
  Command(cui, "prior", "0");
  Command(cui, "anchors", path);
  std::remove(path.c_str());
  Command(cui, "mm");
  const CBradleyTerry& model = cui.GetModel();
  const double S = std::stod(PreciseCommand(cui, "scale"));

  CPosterior posterior{t.rs,
                       model.eloAdvantage,
                       model.eloDraw,
                       std::vector<double>(n, 0.0),
                       std::vector<double>(n, 0.0),
                       {}};
  posterior.vPriorSd[n - 1] = 100 / S;
  std::vector<double> x(n, 3000 / S);
  std::vector<int> vFree(n - 1);
  std::iota(vFree.begin(), vFree.end(), 1);
  x = MaximizePosterior(posterior, x, vFree);
  for (int i = 0; i < n; i++)
    EXPECT_NEAR(x[i] * S, model.velo[i] * S, 0.01) << "player " << i;
}

// Four players of one group, every pair playing sixteen games, eight with
// each colour, drawn from the model with known ratings.
CTournament GenerateFourPlayers() {
  CTournament t;
  std::mt19937 random(777);
  std::uniform_real_distribution<double> uniform(0, 1);
  const double vTrue[] = {90, 30, -30, -90}, advantage = 30, drawElo = 100;
  for (int k = 0; k < 4; k++) {
    t.vName.push_back("P" + std::to_string(k));
    t.vGroup.push_back(0);
  }
  for (int a = 0; a < 4; a++)
    for (int b = 0; b < 4; b++)
      for (int game = 0; a != b && game < 8; game++) {
        const double delta = vTrue[a] - vTrue[b];
        const double u = uniform(random);
        const double win =
            CBradleyTerry::Probability(drawElo - advantage - delta);
        const double loss =
            CBradleyTerry::Probability(drawElo + advantage + delta);
        t.rs.Append(a, b, u < win ? 2 : u < win + loss ? 0 : 1);
      }
  return t;
}

// The joint posterior integrated point by point over the grid of the free
// players, the fixed anchor held at his rating and the loose anchor's
// prior included: each marginal's interval is that of jointdist, and the
// fixed anchor has none.
TEST(AnchoredJointDist, IntegratesThePosteriorOverTheFreePlayers) {
  const CTournament t = GenerateFourPlayers();
  const std::string path = ::testing::TempDir() + "anchors_joint_" +
                           std::to_string(::getpid()) + ".csv";
  std::ofstream(path) << "P0,2800\nP1,2700,50\n";
  CEloRatingCUI cui(t.rs, t.vName);
  Command(cui, "prior", "0");
  Command(cui, "anchors", path);
  Command(cui, "mm");
  std::remove(path.c_str());
  const CBradleyTerry& model = cui.GetModel();
  const double S = std::stod(PreciseCommand(cui, "scale"));
  const int size = 61;
  const double low = std::round(model.velo[0]) - 600, high = low + 1000;
  Command(cui, "resolution", std::to_string(size));
  Command(cui, "minelo", std::to_string(low));
  Command(cui, "maxelo", std::to_string(high));
  const double confidence = std::stod(Command(cui, "confidence"));
  Command(cui, "jointdist");

  CPosterior posterior{t.rs,
                       model.eloAdvantage,
                       model.eloDraw,
                       std::vector<double>(4, 0.0),
                       std::vector<double>(4, 0.0),
                       {}};
  posterior.vPriorMean[1] = 2700 / S;
  posterior.vPriorSd[1] = 50 / S;
  std::vector<double> x(4, 2800 / S);
  std::vector<double> vLog;
  const double w = (high - low) / size;
  for (int a = 0; a < size * size * size; a++) {
    for (int i = 1, rest = a; i < 4; i++, rest /= size)
      x[i] = low + (rest % size + 0.5) * w;
    vLog.push_back(posterior.Value(x));
  }
  const double largest = *std::max_element(vLog.begin(), vLog.end());
  for (int i = 1; i < 4; i++) {
    CCDistribution marginal(size, low, high);
    marginal.Reset();
    int divisor = 1;
    for (int k = 1; k < i; k++) divisor *= size;
    for (int a = 0; a < size * size * size; a++)
      marginal.vProbability[a / divisor % size] += std::exp(vLog[a] - largest);
    marginal.Normalize();
    EXPECT_NEAR(model.velo[i] - marginal.GetLowerValue(confidence),
                cui.GetLower()[i], 1e-6)
        << "player " << i;
    EXPECT_NEAR(marginal.GetUpperValue(confidence) - model.velo[i],
                cui.GetUpper()[i], 1e-6)
        << "player " << i;
    EXPECT_GT(cui.GetLower()[i], 2 * w) << "player " << i;
  }
  EXPECT_EQ(0, cui.GetLower()[0]);
  EXPECT_EQ(0, cui.GetUpper()[0]);
}

// The prior's virtual draws: between two players who met in n games, with N
// and M real games of their own, prior / 4 * n * (1 / N + 1 / M) draws with
// each of them White.
std::vector<CVirtualDraw> VirtualDraws(const CResultSet& rs, double prior) {
  std::map<std::pair<int, int>, int> games;
  std::vector<int> vGames(rs.GetPlayers(), 0);
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const int w = rs.GetWhite(g), b = rs.GetBlack(g);
    games[{std::min(w, b), std::max(w, b)}]++;
    vGames[w]++;
    vGames[b]++;
  }
  std::vector<CVirtualDraw> draws;
  for (const auto& pair : games) {
    const int i = pair.first.first, j = pair.first.second;
    const double weight =
        prior / 4 * pair.second * (1.0 / vGames[i] + 1.0 / vGames[j]);
    draws.push_back({i, j, weight});
    draws.push_back({j, i, weight});
  }
  return draws;
}

// The players of the largest group that games link, by union-find.
std::vector<int> LargestGroup(const CResultSet& rs) {
  std::vector<int> root(rs.GetPlayers());
  std::iota(root.begin(), root.end(), 0);
  auto find = [&](int i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (unsigned g = 0; g < rs.GetGames(); g++)
    root[find(rs.GetWhite(g))] = find(rs.GetBlack(g));
  std::map<int, std::vector<int>> groups;
  for (int i = 0; i < int(root.size()); i++)
    if (rs.CountGames(i) > 0) groups[find(i)].push_back(i);
  std::vector<int> largest;
  for (const auto& group : groups)
    if (group.second.size() > largest.size()) largest = group.second;
  return largest;
}

// The folder of the engine-championship files: ELORATE_TCEC when set, else
// shared/data/tcec in the nearest folder above the project that has one.
std::string TcecFolder() {
  if (const char* folder = std::getenv("ELORATE_TCEC")) return folder;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path project = fs::path(__FILE__).parent_path().parent_path();
  for (fs::path up = project.parent_path(); !up.empty();
       up = up.parent_path()) {
    if (fs::is_directory(up / "shared" / "data" / "tcec", error))
      return (up / "shared" / "data" / "tcec").string();
    if (up == up.parent_path()) break;
  }
  return (project.parent_path() / "shared" / "data" / "tcec").string();
}

// The games of the files, read by readpgn; its progress is not shown.
void ReadPgnFiles(const std::vector<std::string>& files, CResultSet& rs,
                  std::vector<std::string>& names) {
  CResultSetCUI reader(rs, names);
  std::ostringstream progress;
  std::streambuf* console = std::cerr.rdbuf(progress.rdbuf());
  for (const std::string& file : files) Command(reader, "readpgn", file);
  std::cerr.rdbuf(console);
}

// Three players of the set's largest group anchored, the two with most
// games fixed, the third loose; every player of the group is compared with
// the maximum of the posterior found by Newton's method, the virtual draws
// of the prior counted, within the fit's stopping rule.
void CheckAnchoredFitOnFiles(const std::vector<std::string>& files,
                             const char* flags) {
  CResultSet rs;
  std::vector<std::string> names;
  ReadPgnFiles(files, rs, names);
  std::vector<int> group = LargestGroup(rs);
  ASSERT_GE(group.size(), 3u);
  std::vector<int> byGames = group;
  std::stable_sort(byGames.begin(), byGames.end(), [&](int a, int b) {
    return rs.CountGames(a) > rs.CountGames(b);
  });
  const std::vector<CAnchorCase> anchors = {
      {byGames[0], 3500, 0}, {byGames[1], 3420, 0}, {byGames[2], 3310, 40}};
  const std::string path = ::testing::TempDir() + "anchors_real_" +
                           std::to_string(::getpid()) + ".csv";
  {
    std::ofstream file(path);
    for (const CAnchorCase& a : anchors)
      file << "\"" << names[a.Player] << "\"," << a.Rating << "," << a.Sd
           << "\n";
  }
  CEloRatingCUI cui(rs, names);
  Command(cui, "anchors", path);
  std::remove(path.c_str());
  std::ostringstream progress;  // the fit's count and its warnings
  std::streambuf* console = std::cout.rdbuf(progress.rdbuf());
  std::streambuf* errors = std::cerr.rdbuf(progress.rdbuf());
  Command(cui, "mm", flags);
  std::cout.rdbuf(console);
  std::cerr.rdbuf(errors);
  const CBradleyTerry& model = cui.GetModel();
  const double S = std::stod(PreciseCommand(cui, "scale"));
  const double prior = std::stod(PreciseCommand(cui, "prior"));

  const int n = int(rs.GetPlayers());
  CPosterior posterior{rs,
                       model.eloAdvantage,
                       model.eloDraw,
                       std::vector<double>(n, 0.0),
                       std::vector<double>(n, 0.0),
                       VirtualDraws(rs, prior)};
  std::vector<double> x(n, 3400 / S);
  std::vector<char> vFixed(n, 0);
  for (const CAnchorCase& a : anchors) {
    x[a.Player] = a.Rating / S;
    vFixed[a.Player] = a.Sd == 0;
    posterior.vPriorMean[a.Player] = a.Rating / S;
    posterior.vPriorSd[a.Player] = a.Sd / S;
  }
  std::vector<int> vFree;
  for (int i : group)
    if (!vFixed[i]) vFree.push_back(i);
  x = MaximizePosterior(posterior, x, vFree);
  double largest = 0;
  for (int i : group) {
    EXPECT_NEAR(x[i] * S, model.velo[i] * S, 0.5) << names[i];
    largest = std::max(largest, std::fabs(x[i] - model.velo[i]) * S);
  }
  std::cout << group.size() << " players of " << n
            << "; largest difference from the independent maximum: " << largest
            << " Elo\n";
}

class AnchoredFitOnRealGames : public ::testing::TestWithParam<const char*> {};

TEST_P(AnchoredFitOnRealGames, MatchesAnIndependentMaximumOfThePosterior) {
  std::vector<std::string> files;
  const std::string folder = TcecFolder();
  std::error_code error;
  if (std::filesystem::is_directory(folder, error))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".pgn")
        files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty())
    GTEST_SKIP() << "no PGN files in " << folder
                 << " (ELORATE_TCEC names the folder of the "
                    "engine-championship files)";
  CheckAnchoredFitOnFiles(files, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Flags, AnchoredFitOnRealGames,
                         ::testing::Values("", "1 1"));

}  // namespace
