// Command interface that rates the games of one result set: the model, its
// parameters, the fits, the listings and the intervals.
#ifndef ELORATE_CELORATINGCUI_H
#define ELORATE_CELORATINGCUI_H

#include <optional>
#include <string>
#include <vector>

#include "console/CConsoleUI.h"
#include "model/Bootstrap.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

struct CGroupRow;
struct CHeadToHeadSource;
struct CHtmlReportData;
struct CRatingFilter;
struct CRatingListSource;
class CStopwatch;

class CEloRatingCUI : public CConsoleUI {
 public:
  CEloRatingCUI(const CResultSet& rs, const std::vector<std::string>& names,
                CConsoleUI* parent = nullptr, int status = Modal);
  ~CEloRatingCUI() override = default;

  void PrintLocalPrompt(std::ostream& out) const override;
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;

  const CBradleyTerry& GetModel() const { return Model; }
  const std::vector<std::string>& GetNames() const { return vName; }
  // Distances from each rating down to and up to its interval's bounds.
  const std::vector<double>& GetLower() const { return vLower; }
  const std::vector<double>& GetUpper() const { return vUpper; }
  // True when the player is one of the anchors in force.
  bool IsAnchor(int player) const;

  // How the intervals of the list were last computed.
  enum class IntervalMethod {
    None,
    Variance,
    ELOstat,
    Covariance,
    ExactDist,
    JointDist,
    Bootstrap
  };
  // What the HTML report shows of the current list and model.
  CHtmlReportData ReportData() const;
  // What the head-to-head tables are computed from (report/HeadToHead.h);
  // It refers to the interface's condensed results and ratings.
  CHeadToHeadSource HeadToHeadSource() const;
  // The model's covariance while it stands for the current ratings and
  // parameters; nullptr otherwise.
  const CMatrix* CurrentCovariance() const;

 private:
  struct Commands;

  const CResultSet& ResultSet;
  CCondensedResults CondensedResults;
  std::vector<std::string> vName;
  int NameWidth;
  std::vector<int> vOrder;
  std::vector<double> vLower;
  std::vector<double> vUpper;
  double Confidence;
  double MinElo;
  double MaxElo;
  int Resolution;
  double EloOffset;
  double EloScale;
  float Prior;
  CBradleyTerry Model;
  int fCovariance;
  bool fAdvantageFitted;  // by the last mm
  bool fDrawFitted;
  IntervalMethod Method;
  double IntervalConfidence;  // the level of the intervals last computed
  bool fRated;                // a fit ran, or a rating was set by hand
  // The anchors in force, on the scale shown (mm divides them by the scale).
  std::vector<CRatingAnchor> vAnchor;
  // How the last fit ran, for bootstrap to repeat it on each resample;
  // none before the first fit.
  std::optional<CRefitSettings> LastFit;
  unsigned BootstrapSeed;
  // Settings of the report.
  std::string sReportTitle;
  int ReportMinGames;         // fewer games: left out of the page
  std::string sReportSource;  // empty: named from the result set

  void SetIntervalMethod(IntervalMethod method, double confidence);

  // What the model's covariance was computed from: it stands for the
  // current ratings only while all of it is unchanged.
  struct CCovarianceBasis {
    std::vector<double> velo;
    std::vector<CRatingAnchor> vAnchor;
    double eloAdvantage = 0, eloDraw = 0;
    float Prior = 0;
  };
  CCovarianceBasis CovarianceBasis;
  CCovarianceBasis CurrentCovarianceBasis() const;

  // What a fit or an interval command changes, kept to be put back when
  // the command aborts (out of memory, interrupted).
  struct CSavedRatings {
    std::vector<double> velo, vLower, vUpper;
    std::vector<CRatingAnchor> vModelAnchor;
    double eloAdvantage, eloDraw, EloScale, IntervalConfidence;
    int fCovariance;
    bool fAdvantageFitted, fDrawFitted, fRated;
    IntervalMethod Method;
  };
  CSavedRatings SaveRatings() const;
  void RestoreRatings(CSavedRatings& saved);

  int GetPlayers() const { return CondensedResults.GetPlayers(); }
  double DisplayedRating(int player) const {
    return Model.velo[player] * EloScale + ShownOffset();
  }
  // The anchors place the ratings: no offset is added while they are in
  // force.
  double ShownOffset() const { return vAnchor.empty() ? EloOffset : 0.0; }
  // Where the commands report their progress (the fits' iterations) and
  // remarks about the data beside their output.
  std::ostream& Progress() const;
  std::ostream& Notice() const;
  void WriteElapsed(const CStopwatch& stopwatch, std::ostream& out) const;
  CRatingListSource ListSource() const;
  // The accepted values of a setting (see the command table).
  static const CParameterRange* Range(const char* name);

  // Warnings on Notice() about the data and the fits.
  void WarnIfDisconnected() const;
  // fGroupsStallIt: separate groups keep this fit from settling.
  void WarnIfNotConverged(const char* fit, const CFitOutcome& outcome,
                          bool fGroupsStallIt) const;
  void WarnIfNotRated() const;
  // After mm: the draws (fDrawFixed) and White's points (fAdvantageFixed)
  // against what the parameters kept fixed make of them.
  void WarnIfFixedParametersMisfit(bool fAdvantageFixed, bool fDrawFixed) const;

  // Parameters
  void GetSetAdvantage(const char* parameters, std::ostream& out);
  void GetSetDrawElo(const char* parameters, std::ostream& out);
  void SetPrior(const char* parameters, std::ostream& out);
  void PrintPriorPreview(std::ostream& out) const;
  void GetSetRating(const char* parameters, std::ostream& out);
  void SetOffset(const char* parameters, std::ostream& out);
  void GetSetAnchors(const char* parameters, std::ostream& out);
  bool ReadAnchorFile(const std::string& fileName,
                      std::vector<CRatingAnchor>& anchors,
                      std::ostream& remarks) const;
  void ListAnchors(std::ostream& out) const;

  // Fits
  void FitMinorizationMaximization(const char* parameters, std::ostream& out);
  void RunMinorizationMaximization(int a, int d, std::ostream& out);
  std::vector<CRatingAnchor> ModelAnchors() const;
  void FitELOstat(std::ostream& out);
  void RunELOstat(std::ostream& out);
  void ComputeVariance();

  // Listings
  void SortOrder();
  void ListRatings(const char* parameters, std::ostream& out);
  bool ReadNamesFile(const std::string& fileName, CRatingFilter& filter,
                     std::ostream& remarks) const;
  void ListDetails(std::ostream& out);

  // Intervals and distributions
  bool ReadPlayer(const char* parameters, int& p, std::ostream& out) const;
  bool CheckDistributionSettings(std::ostream& out);
  bool CheckCovarianceSize(std::ostream& out);
  bool IsCovarianceAccepted() const;
  void ComputeCovarianceOrAbort();
  void SetInterval(int i, const CCDistribution& distribution);
  void GetInterval(int i, const CCDistribution& distribution, double& lower,
                   double& upper) const;
  void OpenDistribution(const CCDistribution& distribution, std::istream& in,
                        std::ostream& out);
  void ComputeSuperiority();
  void ComputeCovarianceIntervals(std::ostream& out);
  void ComputeExactDist(const char* parameters, std::istream& in,
                        std::ostream& out);
  void RunExactDist(int p, std::istream& in, std::ostream& out);
  bool ComputeExactIntervals(int p, CCDistribution& distribution,
                             std::ostream& counter, std::istream& in,
                             std::ostream& out);
  void ComputeJointDist(const char* parameters, std::istream& in,
                        std::ostream& out);
  void ShowParameterDist(const CCDistribution& distribution, std::istream& in,
                         std::ostream& out);
  void ShowAdvantageDist(std::istream& in, std::ostream& out);
  void ShowDrawEloDist(std::istream& in, std::ostream& out);
  void WriteLikelihoodOfSuperiority(const char* parameters, std::ostream& out);

  // Intervals by resampling game pairs
  CRefitSettings FitSettings(bool fELOstat, int a, int d) const;
  void ComputeBootstrap(const char* parameters, std::ostream& out);
  void RunBootstrap(int resamples, std::ostream& out);
  void GetSetSeed(const char* parameters, std::ostream& out);

  // Report
  void WriteHtmlReport(const char* parameters, std::ostream& out);
  void WriteHtmlReportFile(const std::string& name, std::ostream& out);
  void GetSetReportTitle(const char* parameters, std::ostream& out);
  void GetSetReportSource(const char* parameters, std::ostream& out);
  static bool GetSetText(std::string& value, const char* parameters);
  std::string ReportSource() const;
  std::string AnchorsInForce() const;

  // Tournament prediction
  void OpenPrediction(std::istream& in, std::ostream& out);

  // Diagnostics
  void PrintProbability(const char* parameters, std::ostream& out) const;
  void PrintLikelihood(std::ostream& out) const;
  void PlotResults(const char* parameters, std::ostream& out);
  void PlotDraws(const char* parameters, std::ostream& out);
  void PrintPairStatistics(const char* parameters, std::ostream& out);

  // Head-to-head results and the comparison of two players
  void PrintHeadToHead(const char* parameters, std::ostream& out);
  void ComparePlayers(const char* parameters, std::ostream& out);
  bool ReadRatedPlayer(CParameterReader& reader, const char* name, int& p,
                       std::ostream& out) const;

  // Groups of players connected by games
  void ListGroups(std::ostream& out);
  std::vector<CGroupRow> GroupRows() const;
  int CountAnchors(const std::vector<int>& vMember) const;
};

#endif
