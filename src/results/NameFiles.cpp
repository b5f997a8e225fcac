/*
 * Loads a list of names from a file, and words the warning about names without a player. Both
 * tasks look names up in a set but walk a vector or the file, so the order of the input is kept.
 * Names in the warning go through ShownName, which bounds their length.
 */
#include "results/NameFiles.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "results/TextLines.h"

// A directory is not a file that can be opened.
std::string ReadNameList(const std::string& fileName,
                         std::vector<std::string>& names) {
  // With an error code the directory check does not throw; if it fails it yields false, and
  // opening the file decides.
  std::error_code error;
  std::ifstream file;
  if (!std::filesystem::is_directory(fileName, error)) file.open(fileName);
  if (!file.is_open())
    return "Error: could not open names file " + fileName + "\n";
  std::set<std::string> seen;
  std::string line;
  for (;;) {
    switch (ReadBoundedLine(file, line)) {
      case LineRead::Line:
        if (seen.insert(line).second) names.push_back(line);
        break;
      case LineRead::End: return "";
      case LineRead::TooLong:
        names.clear();
        return "Error: line longer than " +
               std::to_string(MaxTextLineLength / 1024) + " KiB in " +
               fileName + "\n";
    }
  }
}

std::string ShownName(const std::string& name) {
  const std::size_t MaxShownNameBytes = 64;
  if (name.size() <= MaxShownNameBytes) return name;
  std::size_t end = MaxShownNameBytes;
  // name[end] is the first byte cut off. While it is a UTF-8 continuation byte the cut moves back:
  // a character in bytes 63 and 64 is dropped whole, leaving 63 bytes.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
    end--;
  return name.substr(0, end) + "...";
}

void WarnUnmatchedNames(std::ostream& out,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& players) {
  const std::set<std::string> known(players.begin(), players.end());
  const std::size_t MaxShownNames = 10;
  std::size_t unmatched = 0;
  for (const std::string& name : names) {
    if (name.empty() || known.count(name) != 0) continue;
    if (unmatched < MaxShownNames)
      out << (unmatched == 0 ? "Warning: names that match no player: " : ", ")
          << ShownName(name);
    // Counting goes on past the names shown: 13 unmatched names end in "and 3 more".
    unmatched++;
  }
  if (unmatched > MaxShownNames)
    out << " and " << unmatched - MaxShownNames << " more";
  if (unmatched > 0) out << "\n";
}
