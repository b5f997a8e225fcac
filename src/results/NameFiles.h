// Files of player names, one name per line (the names file of ratings,
// keepnames and dropnames), and the warning about names that match no
// player.
#ifndef ELORATE_RESULTS_NAMEFILES_H
#define ELORATE_RESULTS_NAMEFILES_H

#include <ostream>
#include <string>
#include <vector>

// Reads one name per line into names, in the order of the file, each name
// once; an empty line is read as an empty name. Returns the error line
// ("Error: ...\n") when the file cannot be used (it cannot be opened, or a
// line is longer than a text line may be): names is empty then. Returns an
// empty string otherwise.
std::string ReadNameList(const std::string& fileName,
                         std::vector<std::string>& names);

// A name as a message shows it: at most 64 bytes, cut where a UTF-8
// character starts, "..." marking the cut.
std::string ShownName(const std::string& name);

// One line naming the names that match no player: the first ten, then how
// many more. Empty names are no names and are not reported.
void WarnUnmatchedNames(std::ostream& out,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& players);

#endif
