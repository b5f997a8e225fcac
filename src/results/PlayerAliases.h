// Aliases files, rows of main,alias,alias,... (CSV): each alias names a
// player to be merged into the player of the main name.
#ifndef ELORATE_RESULTS_PLAYERALIASES_H
#define ELORATE_RESULTS_PLAYERALIASES_H

#include <map>
#include <string>
#include <vector>

#include "results/CResultSet.h"

// The main name of each alias.
using AliasMap = std::map<std::string, std::string>;

// Reads the aliases file into mainOf. Empty fields and empty lines are
// skipped, and so is an alias equal to its main; a main may have several
// rows. Returns the error line ("Error: ...\n") when the file cannot be
// opened, a line is too long or does not parse, a row has aliases but no
// main, or a name is an alias of two mains or both a main and an alias:
// mainOf is empty then. Returns an empty string otherwise.
std::string ReadAliasesFile(const std::string& fileName, AliasMap& mainOf);

struct CMergeCount {
  unsigned Players = 0;  // players merged into another
  unsigned Mains = 0;    // players they were merged into
  unsigned Games = 0;    // games that became a player against himself
};

// Merges every player with games whose name is an alias into the player of
// its main name (the one with the highest number when several have it, as
// readpgn finds names), appended to names when no player has it. The games
// keep their order; those between players merged into one are removed. The
// merged players keep their names and numbers, without games.
CMergeCount MergeAliases(CResultSet& rs, std::vector<std::string>& names,
                         const AliasMap& mainOf);

#endif
