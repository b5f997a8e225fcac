// The tables of the rating interface as CSV or JSON (see
// report/CTableWriter.h): the rating list, each player's record against
// every opponent, and the likelihoods of superiority.
#ifndef ELORATE_RATINGTABLES_H
#define ELORATE_RATINGTABLES_H

#include <iosfwd>
#include <string>
#include <vector>

#include "model/RatingList.h"
#include "report/CTableWriter.h"

// The record columns of report/RatingColumns.h (rank, name, elo, ...): one
// record per row.
void WriteRatingRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CRatingRow>& rows);

// rank,player,player_name,elo,opponent,opponent_name,opponent_elo,games,
// points: one record per player and opponent, the player's points against
// that opponent.
void WriteDetailRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CPlayerRecord>& records);

// row,row_name,column,column_name,los: one record per ordered pair of
// different players of the table, rows and columns in rating order.
void WriteSuperiorityRecords(std::ostream& out, ETableFormat format,
                             const CSuperiorityTable& table,
                             const std::vector<std::string>& vName);

#endif
