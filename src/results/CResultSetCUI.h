// Command interface over one result set and its list of player names.
#ifndef ELORATE_CRESULTSETCUI_H
#define ELORATE_CRESULTSETCUI_H

#include <string>
#include <vector>

#include "console/CConsoleUI.h"
#include "results/CPlayerIndex.h"
#include "results/CResultSet.h"

// Only a reference to this type is used below, so the declaration is enough here; code that
// touches its members needs the full definition.
struct CPGNFileRead;

// Works on a result set and a name list that belong to the caller. Both are held by reference, so
// they must outlive this object, and a change made by a command is seen by everyone else who uses
// them. The streams are passed in with each call instead of being kept as members.
class CResultSetCUI : public CConsoleUI {
 public:
  // Both references are non-const, so a temporary cannot be passed for either.
  CResultSetCUI(CResultSet& resultSet, std::vector<std::string>& names,
                CConsoleUI* parent = nullptr, int status = Modal);

  void PrintLocalPrompt(std::ostream& out) const override;
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;
  int ProcessPgnFile(const char* fileName, std::istream& in,
                     std::ostream& out) override;

  // Width of the name columns: the longest name, at least 14.
  int ComputePlayerWidth() const;

 private:
  // Being nested, it can reach the private members of the class; its definition can change without
  // touching this header.
  struct Commands;

  // The const methods do not protect this object or the name list: const on a method does not
  // extend to what a reference member refers to, so the compiler would accept a change made there.
  CResultSet& rs;
  std::vector<std::string>& vName;
  // The numbers of the names, kept for every readpgn: a command that
  // changes names otherwise than by appending indexes them again.
  CPlayerIndex PlayerIndex;

  void Reset();
  void AddPlayer(const char* name);
  void PackPlayers();
  void OpenEloRating(std::istream& in, std::ostream& out);
  void OpenMatch(const char* parameters, std::istream& in, std::ostream& out);
  // The pair comes back through a and b, so test the return value before using them.
  bool FindOnlyTwoPlayers(int& a, int& b) const;
  void ListNames(std::ostream& out) const;
  void ListResults(std::ostream& out) const;
  void AddResult(const char* parameters, std::ostream& out);
  void RemoveResult(const char* parameters, std::ostream& out);
  void Generate(const char* parameters, std::ostream& out);
  void ReadPGN(const char* fileName, std::ostream& out);
  void ReadPGNFiles(const std::string& name, const std::string& shownName,
                    std::ostream& out);
  void ReadMatchingPGNFiles(const std::string& name,
                            const std::string& shownName, std::ostream& out);
  void ReadPGNFileOrThrow(const std::string& path, const std::string& shownName,
                          std::ostream& out);
  void ReadPGNFile(const std::string& path, const std::string& shownName,
                   std::ostream& out);
  void ReadPGNFilesAhead(const std::vector<std::string>& files,
                         std::ostream& out);
  void LoadPGNFileRead(const std::string& shownName, CPGNFileRead& read,
                       std::ostream& out);
  void AddSourceFile(const std::string& path);
  void WritePGN(std::ostream& out) const;
  void RemovePlayer(const char* parameters, std::ostream& out);
  void RemoveRare(const char* parameters, std::ostream& out);
  void ConnectPlayers(const char* parameters, std::ostream& out);
  void MergeAliasNames(const char* parameters, std::ostream& out);
  void KeepNamedPlayers(const char* parameters, std::ostream& out);
  void DropNamedPlayers(const char* parameters, std::ostream& out);
  // The selection comes back through chosen; being const, the method cannot reindex PlayerIndex,
  // so that stays with callers that change names.
  bool ReadNamedPlayers(const char* command, const char* parameters,
                        std::vector<char>& chosen, std::ostream& out) const;
  bool TakeFileName(const char* command, const char* parameters,
                    const char* kind, std::string& fileName,
                    std::ostream& out) const;
  void ListPlayers(std::ostream& out) const;
};

#endif
