/*
 * Writes the rating list, the players' results by opponent, the groups and the likelihoods of
 * superiority as CSV or JSON records. Each function opens a CTableWriter with the field names,
 * gives one value per name and ends the record; the writer's destructor closes the document on
 * return. In the rating list names and values come from one column vector, while in the others the
 * calls must be kept in step with the names by hand.
 */
#include "report/RatingTables.h"

#include <cmath>

#include "report/RatingColumns.h"

namespace {

// A player's group as a field: empty (null) for a player without games.
void WriteGroup(CTableWriter& writer, int number) {
  // The writer has no call for a missing value, so a number that is not finite stands for it.
  if (number == CPlayerGroups::NoGroup)
    writer.Number(double(NAN));
  else
    writer.Integer(number);
}

}  // namespace

void WriteRatingRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CRatingRow>& rows,
                        const CPlayerGroups& groups) {
  const std::vector<CRatingColumn> vColumn = RatingColumns(RecordsOutput);
  CTableWriter writer(out, format, ColumnKeys(vColumn));
  for (const CRatingRow& row : rows) {
    // Looked up once per row and passed to every column, though only the group column reads it.
    const int group = groups.Number(row.Player);
    for (const CRatingColumn& column : vColumn)
      WriteValue(writer, column.Value(row, group));
    writer.EndRecord();
  }
}

void WriteDetailRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CPlayerRecord>& records,
                        const CPlayerGroups& groups) {
  CTableWriter writer(out, format,
                      {"rank", "player", "player_name", "elo", "opponent",
                       "opponent_name", "opponent_elo", "games", "points",
                       "number", "group"});
  // A player without opponents gives no record. The player's number is written twice, under
  // "player" and under "number".
  for (const CPlayerRecord& player : records)
    for (const COpponentRecord& e : player.vOpponent) {
      writer.Integer(player.Rank).Integer(player.Player).Text(player.Name);
      writer.Number(player.Elo).Integer(e.Opponent).Text(e.Name);
      writer.Number(e.Elo).Number(e.Games).Number(e.Points);
      writer.Integer(player.Player);
      WriteGroup(writer, groups.Number(player.Player));
      writer.EndRecord();
    }
}

std::string JoinedNames(const std::vector<std::string>& vName) {
  std::string joined;
  // The separator goes before each name but the first: A, B and C give "A; B; C", and an empty
  // list gives empty text.
  for (size_t k = 0; k < vName.size(); k++)
    joined += (k == 0 ? "" : "; ") + vName[k];
  return joined;
}

void WriteGroupRecords(std::ostream& out, ETableFormat format,
                       const std::vector<CGroupRow>& rows) {
  CTableWriter writer(out, format,
                      {"group", "players", "games", "anchors", "strongest"});
  for (const CGroupRow& row : rows) {
    writer.Integer(row.Group).Integer(row.Players).Integer(row.Games);
    writer.Integer(row.Anchors).Text(JoinedNames(row.vStrongest));
    writer.EndRecord();
  }
}

void WriteSuperiorityRecords(std::ostream& out, ETableFormat format,
                             const CSuperiorityTable& table,
                             const std::vector<std::string>& vName) {
  CTableWriter writer(out, format,
                      {"row", "row_name", "column", "column_name", "los"});
  for (int r = 0; r < table.GetSize(); r++)
    for (int c = 0; c < table.GetSize(); c++) {
      // Both orders of a pair are written, but no player against himself, so 3 players give 6
      // records.
      if (c == r) continue;
      // r and c are positions in the table, as At takes them; vPlayer turns them into the player
      // numbers that index vName.
      const int row = table.vPlayer[size_t(r)];
      const int column = table.vPlayer[size_t(c)];
      writer.Integer(row).Text(vName[size_t(row)]);
      writer.Integer(column).Text(vName[size_t(column)]);
      writer.Number(table.At(r, c));
      writer.EndRecord();
    }
}
