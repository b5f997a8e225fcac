// Suggestions for a name that matches no player: the names closest to it.
#ifndef ELORATE_NAMESUGGESTIONS_H
#define ELORATE_NAMESUGGESTIONS_H

#include <string>
#include <vector>

// At most maxCount distinct names, closest first: names equal to the given
// one but for letter case, then the others by increasing edit distance
// (insertions, deletions and substitutions of single characters, letter
// case ignored), ties in list order. A name is suggested only when its
// distance is at most max(2, length / 3) of the given name and below the
// length of the longer of the two names (so that not every character
// differs).
std::vector<std::string> SuggestNames(const std::string& name,
                                      const std::vector<std::string>& names,
                                      size_t maxCount = 3);

// did you mean "A"?  /  did you mean "A" or "B"?  /  did you mean "A", "B"
// or "C"?  (no newline); empty without suggestions.
std::string FormatSuggestions(const std::vector<std::string>& suggestions);

#endif
