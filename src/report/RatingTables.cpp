#include "report/RatingTables.h"

#include "report/RatingColumns.h"

void WriteRatingRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CRatingRow>& rows) {
  const std::vector<CRatingColumn> vColumn = RatingColumns(RecordsOutput);
  CTableWriter writer(out, format, ColumnKeys(vColumn));
  for (const CRatingRow& row : rows) {
    for (const CRatingColumn& column : vColumn)
      WriteValue(writer, column.Value(row, 0));  // the list has no groups
    writer.EndRecord();
  }
}

void WriteDetailRecords(std::ostream& out, ETableFormat format,
                        const std::vector<CPlayerRecord>& records) {
  CTableWriter writer(out, format,
                      {"rank", "player", "player_name", "elo", "opponent",
                       "opponent_name", "opponent_elo", "games", "points"});
  for (const CPlayerRecord& player : records)
    for (const COpponentRecord& e : player.vOpponent) {
      writer.Integer(player.Rank).Integer(player.Player).Text(player.Name);
      writer.Number(player.Elo).Integer(e.Opponent).Text(e.Name);
      writer.Number(e.Elo).Number(e.Games).Number(e.Points);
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
      if (c == r) continue;
      const int row = table.vPlayer[size_t(r)];
      const int column = table.vPlayer[size_t(c)];
      writer.Integer(row).Text(vName[size_t(row)]);
      writer.Integer(column).Text(vName[size_t(column)]);
      writer.Number(table.At(r, c));
      writer.EndRecord();
    }
}
