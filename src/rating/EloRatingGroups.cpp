// The groups command of the rating interface: the groups of players that
// games connect, largest first, numbered as the report and the warning about
// separate groups number them.
#include <algorithm>
#include <iomanip>
#include <ostream>

#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "rating/CEloRatingCUI.h"
#include "report/RatingTables.h"

namespace {

// How many of a group's strongest players are named.
const size_t StrongestShown = 3;

void WriteGroupHeading(std::ostream& out) {
  out << std::right << std::setw(5) << "Group"
      << " " << std::setw(7) << "Players"
      << " " << std::setw(8) << "Games"
      << " " << std::setw(7) << "Anchors"
      << " Strongest\n";
}

void WriteGroupRow(std::ostream& out, const CGroupRow& row) {
  out << std::right << std::setw(5) << row.Group << " " << std::setw(7)
      << row.Players << " " << std::setw(8) << row.Games << " " << std::setw(7)
      << row.Anchors;
  if (!row.vStrongest.empty()) out << " " << JoinedNames(row.vStrongest);
  out << "\n";
}

}  // namespace

// The members that are anchors in force.
int CEloRatingCUI::CountAnchors(const std::vector<int>& vMember) const {
  return int(std::count_if(vMember.begin(), vMember.end(),
                           [this](int p) { return IsAnchor(p); }));
}

// The strongest are those of highest current rating. Before any fit every
// rating is the same 0, which says nothing of strength: no names then.
std::vector<CGroupRow> CEloRatingCUI::GroupRows() const {
  const CPlayerGroups groups = FindPlayerGroups(CondensedResults);
  const std::vector<std::vector<int>> vvMember = groups.Members();
  std::vector<CGroupRow> rows;
  for (int g = 0; g < groups.GetGroups(); g++) {
    const std::vector<int>& vMember = vvMember[size_t(g)];
    CGroupRow row{g + 1,
                  groups.vSize[size_t(g)],
                  groups.vGames[size_t(g)],
                  CountAnchors(vMember),
                  {}};
    if (fRated)
      for (int p : StrongestPlayers(vMember, Model.velo, StrongestShown))
        row.vStrongest.push_back(vName[size_t(p)]);
    rows.push_back(row);
  }
  return rows;
}

void CEloRatingCUI::ListGroups(std::ostream& out) {
  WarnIfNotRated();
  const std::vector<CGroupRow> rows = GroupRows();
  if (GetTableFormat() != ETableFormat::Text) {
    WriteGroupRecords(out, GetTableFormat(), rows);
    return;
  }
  const std::ios::fmtflags flags = out.flags();
  WriteGroupHeading(out);
  for (const CGroupRow& row : rows) WriteGroupRow(out, row);
  out.flags(flags);
}
