// A rating list as one self-contained HTML page: a title line about the
// data and the model, a chart of the ratings with their intervals, the
// list as a table that sorts by any column and filters by name, the
// likelihood of superiority as a heat map, and separate groups of players
// marked. The page loads nothing from the network.
//
// The page sorts its table on load from the address's fragment, with the
// same code a click on a header runs: "#sort=KEY" with KEY the key of one
// of the report's columns (report/RatingColumns.h: rank, name, elo, ...,
// group), optionally "&dir=asc" or "&dir=desc", and
// "&filter=TEXT" fills the filter box. Its script marks <body> with
// data-ok when it has run, and records an error in data-error.
#ifndef ELORATE_CHTMLREPORT_H
#define ELORATE_CHTMLREPORT_H

#include <iosfwd>
#include <string>
#include <vector>

#include "model/RatingList.h"

// What the title line says about the data and the model.
struct CHtmlReportSummary {
  std::string sTitle = "Rating list";  // heading of the page (bytes)
  double Games = 0;
  int Players = 0;
  double eloAdvantage = 0;
  bool fAdvantageFitted = false;  // estimated from the games, else fixed
  double eloDraw = 0;
  bool fDrawFitted = false;
  double Prior = 0;             // virtual draws per player
  double Confidence = 0.95;     // level of the intervals
  std::string sIntervalMethod;  // how the intervals shown were computed;
                                // empty when none were
};

// One line of the rating list and the player's group of connected players:
// 1, 2, ... when the games are not connected, else 0.
struct CHtmlReportRow {
  CRatingRow Row;
  int Group = 0;
};

// Likelihood of superiority between some players of the list.
struct CHtmlReportLos {
  std::vector<int> vRow;  // indices into the list, in the heat map's order
  // Row-major, vRow.size() squared: element (i, j) is the probability that
  // the player of vRow[i] is stronger than the player of vRow[j].
  std::vector<double> vProbability;
  std::string sNote;  // shown instead of the heat map when vRow is empty
};

struct CHtmlReportData {
  CHtmlReportSummary Summary;
  std::vector<CHtmlReportRow> vRow;  // in rank order
  CHtmlReportLos Los;
};

class CHtmlReport {
 public:
  // The chart shows at most this many players, the first of the list.
  static constexpr int ChartPlayers = 100;

  explicit CHtmlReport(const CHtmlReportData& data) : Data(data) {}
  void Write(std::ostream& out) const;

 private:
  const CHtmlReportData& Data;

  int CountGroups() const;
  void WriteHead(std::ostream& out) const;
  void WriteSummary(std::ostream& out) const;
  void WriteChart(std::ostream& out) const;
  void WriteTable(std::ostream& out) const;
  void WriteLos(std::ostream& out) const;
  void WriteData(std::ostream& out) const;
};

// The bytes as HTML text, fit for element content and quoted attribute
// values: UTF-8 (through Utf8FromBytes), the special characters & < > " '
// as references, and control characters as their visible symbols
// (U+2400 to U+2421), since HTML cannot show them.
std::string HtmlText(const std::string& bytes);

#endif
