// Rating lists for tests of the HTML report: names that must be escaped,
// players of two separate groups, and a list longer than the chart.
#ifndef ELORATE_TESTS_REPORTFIXTURE_H
#define ELORATE_TESTS_REPORTFIXTURE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/CHtmlReport.h"

namespace report_fixture {

const char szMarkupName[] = "<b>\"Engine\" & co</b>";
const char szScriptName[] =
    "Evil "
    "</script><script>document.body.setAttribute('data-error','injected')</"
    "script>";
const char szLatin1Name[] = "Jos\xE9 Ra\xFAl";  // Latin-1, not UTF-8
const char szLatin1NameUtf8[] = "Jos\xC3\xA9 Ra\xC3\xBAl";

inline CHtmlReportRow Row(int rank, const std::string& name, double elo,
                          float games, int group) {
  CRatingRow row;
  row.Rank = rank;
  row.Player = rank - 1;
  row.Name = name;
  row.Elo = elo;
  row.Diff = 0;
  row.Plus = 40 + rank;
  row.Minus = 38 + rank;
  row.Games = games;
  row.Won = std::floor(games / 2);
  row.Drawn = float(rank % 3);
  row.Lost = games - row.Won - row.Drawn;
  row.Points = row.Won + row.Drawn / 2;
  row.Opponents = -elo / 10;
  return {row, group};
}

// Fills in each row's difference to the row above.
inline void SetDifferences(std::vector<CHtmlReportRow>& rows) {
  for (size_t i = 0; i < rows.size(); i++)
    rows[i].Row.Diff = i == 0 ? 0 : rows[i].Row.Elo - rows[i - 1].Row.Elo;
}

inline CHtmlReportSummary Summary(double games, int players) {
  CHtmlReportSummary summary;
  summary.sTitle = "Report <test> & fixture";
  summary.Games = games;
  summary.Players = players;
  summary.eloAdvantage = 31.25;
  summary.fAdvantageFitted = true;
  summary.eloDraw = 97.3;
  summary.Prior = 2;
  summary.Confidence = 0.95;
  summary.sIntervalMethod = "the exact posterior of each player";
  return summary;
}

// Six players in two groups, among them the names to escape; the heat map
// covers the first four.
inline CHtmlReportData OddNames() {
  CHtmlReportData data;
  data.vRow = {
      Row(1, "Zeta 2", 150.5, 12, 2),     Row(2, szMarkupName, 120, 20, 1),
      Row(3, szScriptName, 33.25, 16, 1), Row(4, szLatin1Name, -10, 20, 1),
      Row(5, "alpha 1", -60, 8, 2),       Row(6, "Aurora 3.1", -233.75, 20, 1)};
  SetDifferences(data.vRow);
  data.Summary = Summary(48, 6);
  data.Los.vRow = {0, 1, 2, 3};
  data.Los.vProbability = {0,     0.73, 0.983, 0.999, 0.27,  0,    0.9, 0.95,
                           0.017, 0.1,  0,     0.6,   0.001, 0.05, 0.4, 0};
  return data;
}

// More players than the chart shows, without a heat map.
inline CHtmlReportData Long(int players = 130) {
  CHtmlReportData data;
  for (int i = 0; i < players; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Player %03d", players - i);
    data.vRow.push_back(Row(i + 1, name, 500 - 7.5 * i, float(30 + i % 7), 0));
  }
  SetDifferences(data.vRow);
  data.Summary = Summary(2000, players);
  data.Los.sNote = "Not computed: the covariance of " +
                   std::to_string(players) + " players takes too long.";
  return data;
}

}  // namespace report_fixture

#endif
