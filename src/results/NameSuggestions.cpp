/*
 * Finds the names closest to a given one and words them as a question. SuggestNames compares
 * lower-case copies but returns the names as spelled in the list. Cheap length checks come first,
 * then BoundedDistance, then sorting and the removal of duplicates.
 */
#include "results/NameSuggestions.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

std::string Lower(const std::string& s) {
  std::string lower(s);
  // The cast matters: std::tolower is undefined for negative values other than EOF, which a plain
  // char may hold.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Edit distance of a and b, or bound + 1 as soon as it must exceed bound:
// the smallest entry of a row never decreases in the rows below.
size_t BoundedDistance(const std::string& a, const std::string& b,
                       size_t bound) {
  // Two rows are enough: row[j] is the distance from the part of a handled so far to the first j
  // characters of b, and next is built from it.
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    next[0] = i;
    size_t smallest = next[0];
    for (size_t j = 1; j <= b.size(); j++) {
      const size_t substitution = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      next[j] = std::min(substitution, std::min(row[j], next[j - 1]) + 1);
      smallest = std::min(smallest, next[j]);
    }
    if (smallest > bound) return bound + 1;
    row.swap(next);
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> SuggestNames(const std::string& name,
                                      const std::vector<std::string>& names,
                                      size_t maxCount) {
  const std::string wanted = Lower(name);
  // A name of 12 bytes allows 4 edits, one of 5 bytes still 2.
  const size_t bound = std::max<size_t>(2, name.size() / 3);

  struct Candidate {
    size_t distance;
    size_t index;
  };
  std::vector<Candidate> candidates;
  for (size_t k = 0; k < names.size(); k++) {
    // The distance is at least the difference in length, so these names can be skipped without
    // computing it.
    const size_t lengths = std::max(name.size(), names[k].size()) -
                           std::min(name.size(), names[k].size());
    if (lengths > bound) continue;
    const size_t d = BoundedDistance(wanted, Lower(names[k]), bound);
    // The second test matters for short names: "ab" and "xy" are 2 edits apart, within the bound,
    // yet share nothing.
    if (d <= bound && d < std::max(name.size(), names[k].size()))
      candidates.push_back({d, k});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.distance < b.distance;
                   });

  std::vector<std::string> suggestions;
  std::set<std::string> taken;
  // Duplicates are dropped before they count towards maxCount.
  for (const Candidate& c : candidates) {
    if (suggestions.size() >= maxCount) break;
    if (taken.insert(names[c.index]).second)
      suggestions.push_back(names[c.index]);
  }
  return suggestions;
}

std::string FormatSuggestions(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return "";
  std::string text = "did you mean ";
  for (size_t k = 0; k < suggestions.size(); k++) {
    if (k > 0) text += k + 1 == suggestions.size() ? " or " : ", ";
    text += "\"" + suggestions[k] + "\"";
  }
  return text + "?";
}
