// A rating list as one self-contained HTML page: a head line about where
// the games came from and who wrote the page, a title line about the data
// and the model, one chart per group of connected players with the ratings
// and their intervals, the list as a table that sorts by any column,
// filters by name and shows a page of rows at a time, each player's
// results against his opponents on a click of his row, the likelihood of
// superiority as a heat map, and separate groups of players marked. The
// page loads nothing from the network.
//
// The script builds the table from the page's data. The address's fragment
// drives it with the same code that a click runs: "#sort=KEY" with KEY the
// key of one of the table's columns (rank, name, elo, ..., group,
// grouprank), optionally "&dir=asc" or "&dir=desc"; "&filter=TEXT" fills
// the filter box; "&page=N" shows the N-th page of rows (from 1); and
// "&player=I" opens the head-to-head table of the player of row I of the
// data (from 0). Its script marks <body> with data-ok when it has run, and
// records an error in data-error.
//
// The page's data (the JSON block "report-data"): "columns", the keys of
// the fields of each player; "players", one array of those fields per
// player in rank order, each number as the table shows it (ratings with
// two decimals, shares in percent with two); "opponents", for the first
// players, one array per player of his rows against each opponent:
// [opponent, games, won, lost, drawn, diff, sd, los], the opponent the
// index of his row in "players" or his name when the page leaves him out;
// "h2hnote", what the standard deviations are.
#ifndef ELORATE_CHTMLREPORT_H
#define ELORATE_CHTMLREPORT_H

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "model/RatingList.h"

// What the head line and the title line say about the data and the model.
struct CHtmlReportSummary {
  std::string sTitle = "Rating list";  // heading of the page (bytes)
  std::string sSource;                 // where the games came from (bytes)
  std::string sDay;                    // when the page was written, UTC
  std::string sProgram;                // name and version of the writer
  std::string sAnchors;                // the anchors in force (bytes)
  int MinGames = 0;  // players with fewer games are left out of the page
  int LeftOut = 0;   // how many players with games that leaves out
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

// One row of a player's head-to-head table, from his side.
struct CHtmlReportOpponent {
  int Row = -1;      // the opponent's index in the list; -1 when left out
  std::string Name;  // the opponent's name (bytes), for one left out
  double Games = 0, Won = 0, Lost = 0, Drawn = 0;
  double Diff = 0;  // displayed rating of the player minus the opponent's
  double Sd = 0;    // standard deviation of Diff; NaN when unknown
  double Los = 0;   // probability that the player is the stronger
};

struct CHtmlReportHeadToHead {
  // The rows of the first players of the list, in its order, each strongest
  // opponent first.
  std::vector<std::vector<CHtmlReportOpponent>> vvOpponent;
  std::string sNote;  // what the standard deviations are (bytes)
};

struct CHtmlReportData {
  CHtmlReportSummary Summary;
  std::vector<CHtmlReportRow> vRow;  // the players shown, in rank order
  CHtmlReportLos Los;
  CHtmlReportHeadToHead HeadToHead;
};

class CHtmlReport {
 public:
  // Each chart shows at most this many players, the first of its group.
  static constexpr int ChartPlayers = 100;
  // At most this many charts, of the largest groups.
  static constexpr int MaxCharts = 8;
  // Groups past this many, the largest first, share one colour.
  static constexpr int GroupColours = 8;
  // The table shows this many rows at a time.
  static constexpr int PageRows = 1000;
  // The page holds the head-to-head rows of at most this many players, the
  // first of the list.
  static constexpr int HeadToHeadPlayers = 2000;

  explicit CHtmlReport(const CHtmlReportData& data);
  void Write(std::ostream& out) const;

 private:
  const CHtmlReportData& Data;
  int Groups;                     // separate groups among the players shown
  std::vector<int> vInGroup;      // each row's rank within its group
  std::vector<int> vGroupBySize;  // the groups shown, the largest first

  static std::vector<int> GroupsBySize(const std::map<int, int>& players);
  std::string GroupClass(int group) const;

  void WriteHead(std::ostream& out) const;
  void WriteSummary(std::ostream& out) const;
  void WriteCharts(std::ostream& out) const;
  void WriteChart(std::ostream& out, int group,
                  const std::vector<int>& vMember) const;
  void WriteLegend(std::ostream& out) const;
  void WriteTable(std::ostream& out) const;
  void WriteLos(std::ostream& out) const;
  void WriteData(std::ostream& out) const;
  void WriteOpponents(std::ostream& out) const;
};

// The bytes as HTML text, fit for element content and quoted attribute
// values: UTF-8 (through Utf8FromBytes), the special characters & < > " '
// as references, and control characters as their visible symbols
// (U+2400 to U+2421), since HTML cannot show them.
std::string HtmlText(const std::string& bytes);

#endif
