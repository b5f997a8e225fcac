// The bootstrap of the rating interface: intervals from the spread of the
// ratings fitted again on resamples of the game pairs, and the seed of the
// resampling.
#include <new>
#include <string>
#include <vector>

#include "base/CommandAbort.h"
#include "model/Bootstrap.h"
#include "rating/CEloRatingCUI.h"
#include "rating/CStopwatch.h"

namespace {

// Resamples fitted between two counts of those left: a fixed number, so
// that the counts written do not depend on the number of threads, and
// enough of them to keep the threads busy.
const int ResamplesPerStep = 100;

}  // namespace

// The fit just run, as a resample repeats it: its flags, the prior, the
// values it held and the anchors in force.
CRefitSettings CEloRatingCUI::FitSettings(bool fELOstat, int a, int d) const {
  CRefitSettings settings;
  settings.fELOstat = fELOstat;
  settings.fAdvantage = a;
  settings.fDraw = d;
  settings.Prior = Prior;
  settings.eloAdvantage = Model.eloAdvantage;
  settings.eloDraw = Model.eloDraw;
  if (!fELOstat) settings.vAnchor = vAnchor;
  return settings;
}

void CEloRatingCUI::GetSetSeed(const char* parameters, std::ostream& out) {
  unsigned seed = BootstrapSeed;
  CParameterReader reader(parameters);
  const bool fGiven = !reader.AtEnd();
  reader.ReadUnsigned("n", seed);
  if (Refused(reader, out)) return;
  BootstrapSeed = seed;
  SettingStream(out, fGiven) << seed << "\n";
}

// bootstrap [n]: the intervals change only once every resample is fitted.
void CEloRatingCUI::ComputeBootstrap(const char* parameters,
                                     std::ostream& out) {
  int resamples = 1000;
  CParameterReader reader(parameters);
  reader.ReadInt("n", resamples);
  if (Refused(reader, out) || !CheckRange(Range("bootstrap"), resamples, out))
    return;
  if (!LastFit) {
    ReportError(out) << "Error: the ratings have not been fitted yet (mm or "
                        "elostat fits them)\n";
    return;
  }
  WarnIfDisconnected();
  try {
    RunBootstrap(resamples, out);
  } catch (const std::bad_alloc&) {
    throw CCommandAbort("out of memory computing " + std::to_string(resamples) +
                        " resamples of " + std::to_string(GetPlayers()) +
                        " players");
  }
}

// The count of resamples left overwrites itself on one terminal line, and
// the blanks after the elapsed time wipe the last count (a quiet run
// writes none of them).
void CEloRatingCUI::RunBootstrap(int resamples, std::ostream& out) {
  std::ostream& counter = GetRunContext().ProgressStream(RemarkStream(out));
  const CStopwatch stopwatch;
  CRefitSettings settings = *LastFit;
  settings.Offset = ShownOffset();
  settings.ScaleFactor = EloScale / FitScale(settings);
  CBootstrap bootstrap(ResultSet, settings, BootstrapSeed, resamples);
  try {
    while (bootstrap.GetDone() < resamples) {
      counter << resamples - bootstrap.GetDone() << " left    \r";
      counter.flush();
      bootstrap.RunNext(ResamplesPerStep, GetThreads());
    }
  } catch (...) {
    counter << "\n";  // the message of the abort below the count
    throw;
  }
  counter << stopwatch.Elapsed() << "              \n";
  if (bootstrap.CountUnconverged() > 0)
    Notice() << "Warning: the fits of " << bootstrap.CountUnconverged()
             << " of the " << resamples << " resamples did not converge\n";

  std::vector<double> vFitted(static_cast<size_t>(GetPlayers()));
  for (int i = 0; i < GetPlayers(); i++)
    vFitted[size_t(i)] = DisplayedRating(i);
  const CBootstrapIntervals intervals =
      bootstrap.Intervals(vFitted, Confidence);
  for (int i = 0; i < GetPlayers(); i++) {
    vLower[size_t(i)] = intervals.vLower[size_t(i)] / EloScale;
    vUpper[size_t(i)] = intervals.vUpper[size_t(i)] / EloScale;
  }
  SetIntervalMethod(IntervalMethod::Bootstrap, Confidence);
}
