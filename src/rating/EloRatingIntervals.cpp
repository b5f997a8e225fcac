// Interval and distribution commands of the rating interface: covariance,
// exactdist, jointdist, los, advdist and drawdist.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/CommandAbort.h"
#include "base/Interrupt.h"
#include "base/Memory.h"
#include "base/Parallel.h"
#include "console/CTime.h"
#include "distribution/CCDistribution.h"
#include "distribution/CCDistributionCUI.h"
#include "distribution/CDiscretization.h"
#include "distribution/CDistributionCollection.h"
#include "distribution/CJointBayesian.h"
#include "distribution/NormInv.h"
#include "model/RatingList.h"
#include "rating/CEloRatingCUI.h"
#include "rating/CStopwatch.h"
#include "report/RatingTables.h"

namespace {

// Steps of the joint enumeration: about a minute on a current machine,
// enough for four players at the default resolution.
const double MaxJointWork = 6e10;

// Wider columns of the superiority table show nothing more.
const int MaxLOSWidth = 100;

// Players whose distributions exactdist computes at once, on several
// threads; the counter and the intervals follow in order after each share.
const int ExactDistShare = 64;

}  // namespace

// The player whose distribution is opened: none (p unchanged) when no
// number is given.
bool CEloRatingCUI::ReadPlayer(const char* parameters, int& p,
                               std::ostream& out) const {
  CParameterReader reader(parameters);
  if (reader.AtEnd()) return true;
  reader.ReadPlayer("p", vName, p);
  if (Refused(reader, out)) return false;
  if (p >= 0 && p < GetPlayers()) return true;
  ReportError(out) << "Error: no such player\n";
  return false;
}

// A grid without points or an empty or unbounded Elo range would give
// meaningless bounds: the command is refused and nothing changes. (The
// confidence is checked when it is set.)
// Beyond the resolution's range a single distribution takes more than 8 MB
// and the per-point work of the commands no longer finishes in a reasonable
// time.
bool CEloRatingCUI::CheckDistributionSettings(std::ostream& out) {
  if (!CheckRange(Range("resolution"), Resolution, out)) return false;
  if (!(MinElo < MaxElo)) {
    ReportError(out) << "Error: minelo must be below maxelo\n";
    return false;
  }
  // The grid's points, and the virtual ones half a cell outside, must be
  // numbers.
  const CDiscretization grid(Resolution, MinElo, MaxElo);
  if (!std::isfinite(grid.IndexToValue(-1)) ||
      !std::isfinite(grid.IndexToValue(Resolution))) {
    ReportError(out) << "Error: the range from minelo to maxelo is too wide\n";
    return false;
  }
  return true;
}

// Half-widths of player i from the central interval of his distribution.
// A fixed anchor is known: his interval is empty.
void CEloRatingCUI::GetInterval(int i, const CCDistribution& distribution,
                                double& lower, double& upper) const {
  for (const CRatingAnchor& a : Model.vAnchor)
    if (a.Player == i && a.IsFixed()) {
      lower = upper = 0;
      return;
    }
  lower = Model.velo[i] - distribution.GetLowerValue(Confidence);
  upper = distribution.GetUpperValue(Confidence) - Model.velo[i];
}

void CEloRatingCUI::SetInterval(int i, const CCDistribution& distribution) {
  GetInterval(i, distribution, vLower[i], vUpper[i]);
}

void CEloRatingCUI::OpenDistribution(const CCDistribution& distribution,
                                     std::istream& in, std::ostream& out) {
  CCDistributionCUI cui(distribution, this, Modal);
  cui.MainLoop(in, out);
}

// The covariance needs two matrices of players x players doubles at once:
// itself and the information of its largest group, then itself and the
// likelihood of superiority. Refused when they would not fit in the
// machine's memory.
bool CEloRatingCUI::IsCovarianceAccepted() const {
  const double memory = PhysicalMemory();
  const double needed = 2 * SquareMatrixBytes(GetPlayers());
  return !(memory > 0) || needed <= memory;
}

bool CEloRatingCUI::CheckCovarianceSize(std::ostream& out) {
  if (IsCovarianceAccepted()) return true;
  const double memory = PhysicalMemory();
  const double needed = 2 * SquareMatrixBytes(GetPlayers());
  ReportError(out) << "Error: the covariance of " << GetPlayers()
                   << " players would need " << Gigabytes(needed)
                   << " of memory, more than the " << Gigabytes(memory)
                   << " of this machine\n";
  return false;
}

// The covariance and the likelihood of superiority into the model,
// computed in place (no second copy of matrices that may take gigabytes).
// A computation that aborts (out of memory, interrupted) drops both, and
// the next command that needs them computes them again from the unchanged
// ratings; the intervals stay as they were.
void CEloRatingCUI::ComputeCovarianceOrAbort() {
  // The old table goes first: never more than two matrices at once.
  Model.mLOS.SetSize(0, 0);
  try {
    Model.ComputeCovariance(GetThreads());
    Model.ComputeLikelihoodOfSuperiority(GetThreads());
    CovarianceBasis = CurrentCovarianceBasis();
  } catch (...) {
    Model.mCovariance.SetSize(0, 0);
    Model.mLOS.SetSize(0, 0);
    fCovariance = 0;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      throw CCommandAbort("out of memory computing the covariance of " +
                          std::to_string(GetPlayers()) + " players");
    }
  }
}

// Players of separate groups get intervals from their own group's games.
void CEloRatingCUI::ComputeCovarianceIntervals(std::ostream& out) {
  if (!CheckCovarianceSize(out)) return;
  WarnIfDisconnected();
  ComputeCovarianceOrAbort();
  const double k = NormInv(Confidence);
  for (int i = 0; i < GetPlayers(); i++)
    vLower[i] = vUpper[i] = k * std::sqrt(Model.mCovariance.Element(i, i));
  fCovariance = 1;
  SetIntervalMethod(IntervalMethod::Covariance, Confidence);
}

// Every player's posterior with the other ratings held; the count of players
// left overwrites itself on one terminal line, and the blanks after the
// elapsed time wipe the last count (a quiet run writes none of them).
void CEloRatingCUI::ComputeExactDist(const char* parameters, std::istream& in,
                                     std::ostream& out) {
  int p = -1;
  if (!ReadPlayer(parameters, p, out) || !CheckDistributionSettings(out))
    return;
  WarnIfDisconnected();
  CSavedRatings saved = SaveRatings();
  try {
    RunExactDist(p, in, out);
  } catch (...) {
    RestoreRatings(saved);
    throw;
  }
}

void CEloRatingCUI::RunExactDist(int p, std::istream& in, std::ostream& out) {
  std::ostream& remarks = RemarkStream(out);
  std::ostream& counter = GetRunContext().ProgressStream(remarks);
  const CStopwatch stopwatch;
  CCDistribution distribution(Resolution, MinElo, MaxElo);
  bool fDone;
  try {
    fDone = ComputeExactIntervals(p, distribution, counter, in, out);
  } catch (...) {
    counter << "\n";  // the message of the abort below the count
    throw;
  }
  if (!fDone) return;
  counter << stopwatch.Elapsed() << "              \n";
  SetIntervalMethod(IntervalMethod::ExactDist, Confidence);
}

// The intervals of exactdist, player p's distribution opened on the way;
// false when the run stopped in that distribution's interface. Players are
// taken from the last down, a share at a time on several threads; the
// counter, the intervals and the opening follow in that order, as if each
// player came one after the other.
bool CEloRatingCUI::ComputeExactIntervals(int p, CCDistribution& distribution,
                                          std::ostream& counter,
                                          std::istream& in, std::ostream& out) {
  std::vector<double> vShareLower(ExactDistShare), vShareUpper(ExactDistShare);
  for (int high = GetPlayers(); high > 0; high -= ExactDistShare) {
    const int count = std::min(high, ExactDistShare);
    RunTasks(GetThreads(), std::size_t(count), [&](std::size_t t) {
      CheckInterrupt();
      const int i = high - 1 - int(t);
      CCDistribution d(Resolution, MinElo, MaxElo);
      Model.GetPlayerDist(i, d);
      GetInterval(i, d, vShareLower[t], vShareUpper[t]);
      if (i == p) distribution = d;
    });
    for (int t = 0; t < count; t++) {
      const int i = high - 1 - t;
      if (i % 10 == 0) {
        counter << i << " left    \r";
        counter.flush();
      }
      vLower[i] = vShareLower[t];
      vUpper[i] = vShareUpper[t];
      if (i == p) {
        OpenDistribution(distribution, in, out);
        // A failure in the distribution interface ends a run that stops at
        // the first one: nothing more is computed or written.
        if (GetRunContext().MustStop()) return false;
      }
    }
  }
  return true;
}

// The enumeration grows as resolution^(players - 1), so its size is counted
// first and a hopeless one refused. The intervals change only once it ended.
void CEloRatingCUI::ComputeJointDist(const char* parameters, std::istream& in,
                                     std::ostream& out) {
  int p = -1;
  if (!ReadPlayer(parameters, p, out) || !CheckDistributionSettings(out))
    return;
  // The anchors of the last fit place the players of their groups.
  const CAnchorRoles roles = FindAnchorRoles(CondensedResults, Model.vAnchor);
  if (!(CJointBayesian::EstimateWork(ResultSet, Resolution, roles) <=
        MaxJointWork)) {
    ReportError(out) << "Error: the joint distribution of " << GetPlayers()
                     << " players on " << Resolution
                     << " points is too long to enumerate; use fewer players "
                        "or a lower resolution\n";
    return;
  }
  WarnIfDisconnected();
  const CStopwatch stopwatch;
  std::unique_ptr<CDistributionCollection> pCollection;
  try {
    pCollection =
        std::make_unique<CDistributionCollection>(GetPlayers(), Resolution,
                                                  MinElo, MaxElo);
    CJointBayesian joint(ResultSet, *pCollection, Model, roles);
    joint.RunComputation();
  } catch (const std::bad_alloc&) {
    pCollection.reset();
    throw CCommandAbort("out of memory computing the joint distribution of " +
                        std::to_string(GetPlayers()) + " players");
  }
  const CDistributionCollection& collection = *pCollection;
  WriteElapsed(stopwatch, out);
  for (int i = GetPlayers(); --i >= 0;) {
    SetInterval(i, collection.GetDistribution(i));
    if (i == p) OpenDistribution(collection.GetDistribution(i), in, out);
  }
  SetIntervalMethod(IntervalMethod::JointDist, Confidence);
}

void CEloRatingCUI::ShowParameterDist(const CCDistribution& distribution,
                                      std::istream& in, std::ostream& out) {
  out << distribution.GetLowerValue(Confidence)
      << " <= " << distribution.GetMostLikelyValue()
      << " <= " << distribution.GetUpperValue(Confidence) << "\n";
  OpenDistribution(distribution, in, out);
}

void CEloRatingCUI::ShowAdvantageDist(std::istream& in, std::ostream& out) {
  if (!CheckDistributionSettings(out)) return;
  CCDistribution distribution(Resolution, MinElo, MaxElo);
  Model.GetAdvantageDist(distribution);
  ShowParameterDist(distribution, in, out);
}

// The draw Elo is never negative: its grid starts at 0 at the lowest.
void CEloRatingCUI::ShowDrawEloDist(std::istream& in, std::ostream& out) {
  if (!CheckDistributionSettings(out)) return;
  if (!(MaxElo > 0)) {
    ReportError(out) << "Error: maxelo must be above 0 for the draw Elo\n";
    return;
  }
  CCDistribution distribution(Resolution, std::max(MinElo, 0.0), MaxElo);
  Model.GetDrawEloDist(distribution);
  ShowParameterDist(distribution, in, out);
}

// los [f] [p] [w]: the likelihood that each of the players at positions
// f ... f + p - 1 of the rating order is stronger than each other one.
void CEloRatingCUI::WriteLikelihoodOfSuperiority(const char* parameters,
                                                 std::ostream& out) {
  const int rows = GetPlayers();
  int f = 0, p = rows, w = 3;
  CParameterReader reader(parameters);
  reader.ReadInt("f", f);
  reader.ReadInt("p", p);
  reader.ReadInt("w", w);
  std::ostream& remarks = RemarkStream(out);
  if (Refused(reader, remarks) || !CheckCovarianceSize(remarks)) return;
  WarnIfDisconnected();
  if (!fCovariance) ComputeCovarianceOrAbort();

  int digits = 1;
  if (w < 2)
    w = 2;
  else
    digits = std::min(w, 8) - 1;
  w = std::min(w, MaxLOSWidth);
  double scale = 1;
  for (int d = 0; d < digits; d++) scale *= 10;

  SortOrder();
  const CSuperiorityTable table = SuperiorityTable(Model.mLOS, vOrder, f, p);
  if (GetTableFormat() != ETableFormat::Text) {
    WriteSuperiorityRecords(out, GetTableFormat(), table, vName);
    return;
  }
  const std::ios::fmtflags flags = out.flags();
  out << std::right << std::setw(NameWidth) << " "
      << " ";
  for (int c : table.vPlayer)
    out << std::setw(w) << vName[c].substr(0, std::size_t(w - 1));
  out << "\n";
  out.flush();

  for (int r = 0; r < table.GetSize(); r++) {
    out << std::left << std::setw(NameWidth) << vName[table.vPlayer[r]] << " "
        << std::right;
    for (int c = 0; c < table.GetSize(); c++) {
      const double x = table.At(r, c);
      out << std::setw(w);
      if (c == r)
        out << " ";
      else if (std::isnan(x))  // players of groups that never met
        out << "-";
      else
        out << long(x * scale);
    }
    out << "\n";
  }
  out.flags(flags);
}
