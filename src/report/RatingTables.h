// The tables of the rating interface as CSV or JSON (see
// report/CTableWriter.h): the rating list, each player's record against
// every opponent, the likelihoods of superiority, and the groups of players
// connected by games.
#ifndef ELORATE_RATINGTABLES_H
#define ELORATE_RATINGTABLES_H

#include <iosfwd>
#include <string>
#include <vector>

#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "report/CTableWriter.h"

// The record columns of report/RatingColumns.h (rank, name, elo, ...,
// number, group): one record per row, each player's group as groups
// numbers it.
void WriteRatingRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CRatingRow>& rows,
                        const CPlayerGroups& groups);

// rank,player,player_name,elo,opponent,opponent_name,opponent_elo,games,
// points,number,group: one record per player and opponent, the player's
// points against that opponent; number and group are the player's.
void WriteDetailRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CPlayerRecord>& records,
                        const CPlayerGroups& groups);

// group,players,games,anchors,strongest: one record per group, the names
// of the strongest joined by "; ".
void WriteGroupRecords(std::ostream& out, ETableFormat format,
                       const std::vector<CGroupRow>& rows);

// The names of the strongest as one field.
std::string JoinedNames(const std::vector<std::string>& vName);

// row,row_name,column,column_name,los: one record per ordered pair of
// different players of the table, rows and columns in rating order.
void WriteSuperiorityRecords(std::ostream& out, ETableFormat format,
                             const CSuperiorityTable& table,
                             const std::vector<std::string>& vName);

#endif
