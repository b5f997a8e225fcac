// Writes the HTML reports of the test fixtures for the browser test:
//   write_report_fixture DIR
// DIR/odd_names.html (names to escape, two groups, a heat map),
// DIR/swapped_groups.html (the same with the larger group numbered 2, as
// when players left out empty part of group 1), DIR/long.html (130 players,
// more than the chart shows, no heat map) and
// DIR/large.html (100,000 players, a hundred pages of the table).
#include <fstream>
#include <iostream>
#include <string>

#include "browser/ReportFixture.h"
#include "report/CHtmlReport.h"

namespace {

bool WriteReport(const std::string& path, const CHtmlReportData& data) {
  std::ofstream out(path, std::ios::binary);
  CHtmlReport(data).Write(out);
  out.close();
  if (!out) std::cerr << "could not write " << path << "\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_report_fixture DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  CHtmlReportData swapped = report_fixture::OddNames();
  for (CHtmlReportRow& row : swapped.vRow) row.Group = 3 - row.Group;
  const bool ok =
      WriteReport(dir + "/odd_names.html", report_fixture::OddNames()) &&
      WriteReport(dir + "/swapped_groups.html", swapped) &&
      WriteReport(dir + "/long.html", report_fixture::Long()) &&
      WriteReport(dir + "/large.html", report_fixture::Long(100000));
  return ok ? 0 : 1;
}
