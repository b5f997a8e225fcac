// The anchors command of the rating interface: players whose ratings are
// known (fixed anchors) or known roughly (loose anchors, a normal prior),
// read from a CSV file of name,rating[,sd] rows.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

#include "console/CParameterReader.h"
#include "rating/CEloRatingCUI.h"
#include "report/CTableWriter.h"
#include "results/CsvRecords.h"
#include "results/NameFiles.h"
#include "results/TextLines.h"

namespace {

// A number that fills the whole field and is finite.
bool ParseNumber(const std::string& text, double& x) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  x = std::strtod(text.c_str(), &end);
  return *end == '\0' && errno != ERANGE && std::isfinite(x);
}

bool IsHeader(const CCsvRecord& record) {
  const std::vector<std::string>& f = record.vField;
  return (f.size() == 2 || f.size() == 3) && f[0] == "name" &&
         f[1] == "rating" && (f.size() == 2 || f[2] == "sd");
}

// One anchor as the file gives it, by name, on the scale shown.
struct CAnchorRow {
  int Line;
  std::string Name;
  double Rating;
  double Sd;
};

// The rows of the records; each bad row is described in errors.
std::vector<CAnchorRow> AnchorRows(const std::vector<CCsvRecord>& records,
                                   std::ostream& errors) {
  std::vector<CAnchorRow> rows;
  std::map<std::string, int> firstLine;
  for (std::size_t r = 0; r < records.size(); r++) {
    const CCsvRecord& record = records[r];
    if (r == 0 && IsHeader(record)) continue;
    const std::vector<std::string>& f = record.vField;
    const std::string where = "  line " + std::to_string(record.Line) + ": ";
    CAnchorRow row{record.Line, f[0], 0, 0};
    if (f.size() < 2 || f.size() > 3) {
      errors << where << "expected name,rating[,sd]\n";
      continue;
    }
    if (row.Name.empty()) {  // would anchor nobody, without a word
      errors << where << "no name\n";
      continue;
    }
    if (!ParseNumber(f[1], row.Rating)) {
      errors << where << "bad rating \"" << f[1] << "\"\n";
      continue;
    }
    if (f.size() == 3 && !f[2].empty() &&
        (!ParseNumber(f[2], row.Sd) || row.Sd < 0)) {
      errors << where << "bad sd \"" << f[2]
             << "\" (a number of at least 0 is expected)\n";
      continue;
    }
    const auto seen = firstLine.emplace(row.Name, row.Line);
    if (!seen.second) {
      errors << where << "\"" << row.Name << "\" is anchored on line "
             << seen.first->second << " already\n";
      continue;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

bool CEloRatingCUI::IsAnchor(int player) const {
  for (const CRatingAnchor& a : vAnchor)
    if (a.Player == player) return true;
  return false;
}

// anchors [f]: lists the anchors in force; with a file, replaces them by
// the file's; "none" removes them.
void CEloRatingCUI::GetSetAnchors(const char* parameters, std::ostream& out) {
  std::string name = CParameterReader(parameters).Rest();
  name.erase(name.find_last_not_of(" \t\r\n") + 1);
  if (name.empty()) {
    ListAnchors(out);
    return;
  }
  std::ostream& remarks = RemarkStream(out);
  if (name == "none") {
    vAnchor.clear();
    return;
  }
  if (RefuseReadingOutput(name, remarks)) return;
  std::vector<CRatingAnchor> anchors;
  if (!ReadAnchorFile(name, anchors, remarks)) return;
  vAnchor.swap(anchors);
  int fixed = 0;
  for (const CRatingAnchor& a : vAnchor) fixed += a.IsFixed();
  SettingStream(remarks, true)
      << vAnchor.size() << " anchors (" << fixed << " fixed, "
      << vAnchor.size() - fixed << " loose)\n";
}

// The anchors of the file into anchors; false, with the error reported and
// nothing taken, when the file cannot be read or holds a bad row.
bool CEloRatingCUI::ReadAnchorFile(const std::string& fileName,
                                   std::vector<CRatingAnchor>& anchors,
                                   std::ostream& remarks) const {
  std::error_code error;
  std::ifstream file;
  if (!std::filesystem::is_directory(fileName, error)) file.open(fileName);
  if (!file.is_open()) {
    ReportError(remarks) << "Error: could not open anchors file " << fileName
                         << "\n";
    return false;
  }
  std::vector<CCsvRecord> records;
  CCsvSyntax syntax;
  syntax.DropByteOrderMark = true;  // files saved by spreadsheets start so
  CCsvReader reader(file, syntax);
  CCsvRecord record;
  CsvRead read;
  while ((read = reader.Next(record)) == CsvRead::Record)
    records.push_back(record);
  if (read == CsvRead::TooLong) {
    ReportError(remarks) << "Error: line longer than "
                         << MaxTextLineLength / 1024 << " KiB in " << fileName
                         << "\n";
    return false;
  }
  if (read != CsvRead::End) {  // a quote fault
    ReportError(remarks) << "Error: misplaced or unclosed quote on line "
                         << record.Line << " of " << fileName
                         << "; the anchors are unchanged\n";
    return false;
  }
  std::ostringstream errors;
  const std::vector<CAnchorRow> rows = AnchorRows(records, errors);
  if (!errors.str().empty()) {
    ReportError(remarks) << "Error: bad rows in anchors file " << fileName
                         << "; the anchors are unchanged\n"
                         << errors.str();
    return false;
  }
  std::map<std::string, int> player;
  for (int i = std::min(int(vName.size()), GetPlayers()); --i >= 0;)
    player[vName[i]] = i;  // the first of equal names
  std::vector<std::string> names;
  for (const CAnchorRow& row : rows) {
    names.push_back(row.Name);
    const auto found = player.find(row.Name);
    if (found != player.end())
      anchors.push_back({found->second, row.Rating, row.Sd});
  }
  WarnUnmatchedNames(Notice(), names, vName);
  return true;
}

// A table of the anchors in force; its CSV form is a file that anchors
// reads back.
void CEloRatingCUI::ListAnchors(std::ostream& out) const {
  if (GetTableFormat() != ETableFormat::Text) {
    CTableWriter writer(out, GetTableFormat(), {"name", "rating", "sd"});
    for (const CRatingAnchor& a : vAnchor) {
      writer.Text(vName[a.Player]).Number(a.Mean).Number(a.Sd);
      writer.EndRecord();
    }
    return;
  }
  if (vAnchor.empty()) {
    out << "No anchors\n";
    return;
  }
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  const int w = std::max(NameWidth, 4);
  out << std::left << std::setw(w) << "Name"
      << " " << std::right << std::setw(9) << "Rating"
      << " " << std::setw(7) << "SD"
      << "\n";
  out << std::fixed << std::setprecision(1);
  for (const CRatingAnchor& a : vAnchor)
    out << std::left << std::setw(w) << vName[a.Player] << " " << std::right
        << std::setw(9) << a.Mean << " " << std::setw(7) << a.Sd << "\n";
  out.flags(flags);
  out.precision(precision);
}
