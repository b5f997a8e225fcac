#include "report/CHtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "report/CTableWriter.h"
#include "report/RatingColumns.h"
#include "report/TextEncoding.h"

namespace {

// Every number of the page is written the same way whatever the locale.
std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed, std::ios::floatfield);
  text.precision(decimals);
  text << value;
  return text.str();
}

std::string Plain(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// A number with two decimals; "n/a" for none (a player without an
// interval).
std::string Distance(double value) {
  return std::isnan(value) ? "n/a" : Fixed(value, 2);
}

std::string Percent(double fraction) { return Fixed(100 * fraction, 2) + "%"; }

// A name cut to at most 24 characters for a label under the chart.
std::string ShortLabel(const std::string& name) {
  const size_t Longest = 24;
  const std::string utf8 = Utf8FromBytes(name);
  std::vector<size_t> vStart;  // where each character begins
  for (size_t i = 0; i < utf8.size(); i++)
    if ((uint8_t(utf8[i]) & 0xC0) != 0x80) vStart.push_back(i);
  if (vStart.size() <= Longest) return utf8;
  return utf8.substr(0, vStart[Longest - 1]) + "\xE2\x80\xA6";  // ellipsis
}

// Chart colour of a group (the CSS classes g0 to g7, reused in turn).
std::string GroupClass(int group) {
  return "g" + std::to_string(group > 0 ? (group - 1) % 8 : 0);
}

// Background of a heat map cell: red at 0, white at 1/2, green at 1.
std::string HeatColour(double p) {
  if (!std::isfinite(p)) return "rgb(220,220,220)";
  p = std::min(1.0, std::max(0.0, p));
  const double red[3] = {215, 48, 39}, white[3] = {255, 255, 255},
               green[3] = {26, 152, 80};
  const double* from = p < 0.5 ? red : white;
  const double* to = p < 0.5 ? white : green;
  const double t = p < 0.5 ? 2 * p : 2 * p - 1;
  std::string colour = "rgb(";
  for (int k = 0; k < 3; k++) {
    colour += std::to_string(int(std::lround(from[k] + t * (to[k] - from[k]))));
    colour += k < 2 ? "," : ")";
  }
  return colour;
}

// Bounds and tick step of a value axis that holds [low, high].
struct CAxis {
  double Low, High, Step;
};

CAxis MakeAxis(double low, double high) {
  if (!(high > low)) {  // one value: a range around it
    const double pad = std::max(1.0, std::fabs(low) * 1e-6);
    low -= pad;
    high += pad;
  }
  const double rough = (high - low) / 6;
  const double magnitude = std::pow(10, std::floor(std::log10(rough)));
  double step = magnitude;
  for (const double factor : {2.0, 5.0, 10.0})
    if (step < rough) step = factor * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// A cell of the table, the value shown in the column's format.
std::string TableCell(EColumnFormat format, const CColumnValue& value) {
  switch (format) {
    case EColumnFormat::Text: return "<td>" + HtmlText(TextOf(value)) + "</td>";
    case EColumnFormat::Name:
      return "<td class=\"name\">" + HtmlText(TextOf(value)) + "</td>";
    case EColumnFormat::Decimals:
      return "<td>" + Fixed(NumberOf(value), 2) + "</td>";
    case EColumnFormat::Distance:
      return "<td>" + Distance(NumberOf(value)) + "</td>";
    case EColumnFormat::Whole:
      return "<td>" + Fixed(NumberOf(value), 0) + "</td>";
    case EColumnFormat::Percent:
      return "<td>" + Percent(NumberOf(value)) + "</td>";
    case EColumnFormat::Group: {
      const int group = int(NumberOf(value));
      return "<td class=\"group " + GroupClass(group) + "\">" +
             std::to_string(group) + "</td>";
    }
  }
  return "";
}

// A field of the page's data: what the table shows as text is text, and a
// float is widened to the double the table shows.
void WriteDataField(CTableWriter& writer, EColumnFormat format,
                    const CColumnValue& value) {
  if (format == EColumnFormat::Text || format == EColumnFormat::Name)
    writer.Text(TextOf(value));
  else if (const float* x = std::get_if<float>(&value))
    writer.Number(double(*x));
  else
    WriteValue(writer, value);
}

const char szStyle[] = R"CSS(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.15em; margin-top: 1.5em; }
.summary { color: #444; }
.note { color: #8a4b00; }
table { border-collapse: collapse; }
#ratings { font-size: 0.92em; }
#ratings th, #ratings td { padding: 0.15em 0.45em; border-bottom: 1px solid #e4e4e4; }
#ratings td { text-align: right; font-variant-numeric: tabular-nums; }
#ratings td.name, #ratings th[data-key="name"] { text-align: left; white-space: pre; }
#ratings th { cursor: pointer; user-select: none; background: #f2f2f2; position: sticky; top: 0; }
#ratings th[aria-sort="ascending"]::after { content: " \25B2"; }
#ratings th[aria-sort="descending"]::after { content: " \25BC"; }
#ratings tbody tr:hover { background: #f6f9ff; }
#filter { font-size: 1em; padding: 0.2em; }
#los td, #los th { width: 2.6em; height: 1.8em; text-align: center; font-size: 0.85em; border: 1px solid #fff; }
#los th.name { text-align: left; white-space: pre; width: auto; padding-right: 0.6em; }
#chart .axis { stroke: #444; }
#chart .grid { stroke: #e6e6e6; }
#chart text { font-size: 11px; fill: #333; }
#chart .mark line { stroke-width: 2; }
.g0 { color: #08519c; stroke: #08519c; fill: #08519c; }
.g1 { color: #d94801; stroke: #d94801; fill: #d94801; }
.g2 { color: #238b45; stroke: #238b45; fill: #238b45; }
.g3 { color: #6a51a3; stroke: #6a51a3; fill: #6a51a3; }
.g4 { color: #cb181d; stroke: #cb181d; fill: #cb181d; }
.g5 { color: #525252; stroke: #525252; fill: #525252; }
.g6 { color: #ae017e; stroke: #ae017e; fill: #ae017e; }
.g7 { color: #8c6d31; stroke: #8c6d31; fill: #8c6d31; }
td.group { font-weight: bold; }
)CSS";

// Sorting and filtering of the table. A click on a header and the address's
// fragment both sort through sortTable, so a page loaded as
// report.html#sort=elo shows what a click on "Elo" shows.
const char szScript[] = R"JS(
(function () {
  'use strict';
  var body = document.body;
  window.onerror = function (message, source, line) {
    body.removeAttribute('data-ok');
    body.setAttribute('data-error', String(message) + ' (line ' + line + ')');
  };
  var players = JSON.parse(document.getElementById('report-data').textContent).players;
  var table = document.getElementById('ratings');
  var tbody = table.tBodies[0];
  var headers = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var filterBox = document.getElementById('filter');
  var ascendingFirst = { rank: true, name: true, group: true };

  function isKey(key) {
    return headers.some(function (th) { return th.getAttribute('data-key') === key; });
  }
  function defaultDirection(key) { return ascendingFirst[key] ? 'asc' : 'desc'; }
  function compareNames(x, y) {
    var lx = x.toLowerCase(), ly = y.toLowerCase();
    if (lx !== ly) return lx < ly ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Rows of players a and b in the direction's order; missing numbers last,
  // ties in rank order.
  function compareRows(key, sign, a, b) {
    if (key === 'rank') return sign * (a - b);
    var x = players[a][key], y = players[b][key];
    var order = 0;
    if (key === 'name') order = sign * compareNames(x, y);
    else if (x === null || y === null) order = (x === null) - (y === null);
    else order = sign * (x - y);
    return order || a - b;
  }
  function sortTable(key, direction) {
    var sign = direction === 'asc' ? 1 : -1;
    var rows = Array.prototype.slice.call(tbody.rows);
    rows.sort(function (r, s) {
      return compareRows(key, sign, +r.getAttribute('data-i'), +s.getAttribute('data-i'));
    });
    rows.forEach(function (row) { tbody.appendChild(row); });
    headers.forEach(function (th) {
      if (th.getAttribute('data-key') === key)
        th.setAttribute('aria-sort', direction === 'asc' ? 'ascending' : 'descending');
      else
        th.removeAttribute('aria-sort');
    });
    table.setAttribute('data-sort', key + ' ' + direction);
  }
  function filterRows(text) {
    var needle = text.toLowerCase();
    Array.prototype.forEach.call(tbody.rows, function (row) {
      var name = players[+row.getAttribute('data-i')].name.toLowerCase();
      row.hidden = needle !== '' && name.indexOf(needle) < 0;
    });
  }
  function decode(text) {
    try { return decodeURIComponent(text.replace(/\+/g, ' ')); } catch (e) { return text; }
  }
  function applyFragment() {
    var parameters = {};
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var equals = part.indexOf('=');
      if (equals > 0) parameters[decode(part.slice(0, equals))] = decode(part.slice(equals + 1));
    });
    if (parameters.filter !== undefined) {
      filterBox.value = parameters.filter;
      filterRows(parameters.filter);
    }
    if (parameters.sort !== undefined && isKey(parameters.sort)) {
      var direction = parameters.dir === 'asc' || parameters.dir === 'desc'
          ? parameters.dir : defaultDirection(parameters.sort);
      sortTable(parameters.sort, direction);
    }
  }

  headers.forEach(function (th) {
    th.addEventListener('click', function () {
      var key = th.getAttribute('data-key');
      var current = th.getAttribute('aria-sort');
      var direction = current ? (current === 'ascending' ? 'desc' : 'asc') : defaultDirection(key);
      sortTable(key, direction);
      try { history.replaceState(null, '', '#sort=' + key + '&dir=' + direction); } catch (e) {}
    });
  });
  filterBox.addEventListener('input', function () { filterRows(filterBox.value); });
  window.addEventListener('hashchange', applyFragment);
  applyFragment();
  body.setAttribute('data-ok', '1');
})();
)JS";

}  // namespace

std::string HtmlText(const std::string& bytes) {
  std::string html;
  for (const char c : Utf8FromBytes(bytes)) {
    const uint8_t byte = uint8_t(c);
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default:
        if (byte < 0x20) {  // U+2400 + byte
          html += "&#x24";
          html += "0123456789ABCDEF"[byte >> 4];
          html += "0123456789ABCDEF"[byte & 15];
          html += ';';
        } else if (byte == 0x7F) {
          html += "&#x2421;";
        } else {
          html += c;
        }
    }
  }
  return html;
}

int CHtmlReport::CountGroups() const {
  std::set<int> groups;
  for (const CHtmlReportRow& r : Data.vRow) groups.insert(r.Group);
  return int(groups.size());
}

void CHtmlReport::Write(std::ostream& out) const {
  WriteHead(out);
  WriteSummary(out);
  WriteChart(out);
  WriteTable(out);
  WriteLos(out);
  WriteData(out);
  out << "<script>" << szScript << "</script>\n</body>\n</html>\n";
}

void CHtmlReport::WriteHead(std::ostream& out) const {
  const std::string title = HtmlText(Data.Summary.sTitle);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
         "charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
         "'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n"
      << "<title>" << title << "</title>\n<style>" << szStyle
      << "</style>\n</head>\n<body>\n<h1>" << title << "</h1>\n";
}

void CHtmlReport::WriteSummary(std::ostream& out) const {
  const CHtmlReportSummary& s = Data.Summary;
  const auto fitted = [](bool f) { return f ? " (fitted)" : " (fixed)"; };
  out << "<p class=\"summary\" id=\"summary\">" << Fixed(s.Games, 0)
      << " games, " << s.Players << " players; White's advantage "
      << Fixed(s.eloAdvantage, 2) << " Elo" << fitted(s.fAdvantageFitted)
      << ", draw Elo " << Fixed(s.eloDraw, 2) << fitted(s.fDrawFitted)
      << "; prior " << Plain(s.Prior) << " virtual draws per player; "
      << Plain(100 * s.Confidence) << "% intervals";
  if (s.sIntervalMethod.empty())
    out << " not computed yet";
  else
    out << " from " << HtmlText(s.sIntervalMethod);
  out << ".</p>\n";
  const int groups = CountGroups();
  if (groups > 1)
    out << "<p class=\"note\" id=\"groups\">The games fall into " << groups
        << " separate groups of players who are not connected by games: "
           "ratings can be compared only within a group (column Group, and "
           "the colours of the chart).</p>\n";
}

void CHtmlReport::WriteChart(std::ostream& out) const {
  const int shown = std::min(int(Data.vRow.size()), ChartPlayers);
  if (shown == 0) return;
  double low = INFINITY, high = -INFINITY;
  for (int k = 0; k < shown; k++) {
    const CRatingRow& row = Data.vRow[k].Row;
    for (const double v : {row.Elo - row.Minus, row.Elo + row.Plus, row.Elo})
      if (std::isfinite(v)) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
  }
  if (!std::isfinite(low)) low = high = 0;
  const CAxis axis = MakeAxis(low, high);
  const bool fLabels = shown <= 30;  // room for the names under the axis
  const double width = 900, left = 60, right = 20, top = 15;
  const double bottom = fLabels ? 130 : 35, plotHeight = 300;
  const double height = top + plotHeight + bottom;
  const double slot = (width - left - right) / shown;
  const auto x = [&](int k) { return left + (k + 0.5) * slot; };
  const auto y = [&](double v) {
    return top + plotHeight * (axis.High - v) / (axis.High - axis.Low);
  };

  out << "<h2>Ratings and their intervals</h2>\n<figure>\n<svg id=\"chart\" "
         "xmlns=\"http://www.w3.org/2000/svg\" width=\""
      << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width
      << " " << height << "\" role=\"img\">\n";
  const int ticks = int(std::lround((axis.High - axis.Low) / axis.Step));
  for (int k = 0; k <= std::min(ticks, 50); k++) {
    const double v = axis.Low + k * axis.Step;
    out << "<line class=\"grid\" x1=\"" << left << "\" x2=\"" << width - right
        << "\" y1=\"" << Fixed(y(v), 1) << "\" y2=\"" << Fixed(y(v), 1)
        << "\"/><text x=\"" << left - 6 << "\" y=\"" << Fixed(y(v) + 4, 1)
        << "\" text-anchor=\"end\">" << Plain(v) << "</text>\n";
  }
  out << "<line class=\"axis\" x1=\"" << left << "\" x2=\"" << left
      << "\" y1=\"" << top << "\" y2=\"" << top + plotHeight << "\"/>\n";
  for (int k = 0; k < shown; k++) {
    const CRatingRow& row = Data.vRow[k].Row;
    if (!std::isfinite(row.Elo)) continue;
    const std::string cx = Fixed(x(k), 1);
    out << "<g class=\"mark " << GroupClass(Data.vRow[k].Group)
        << "\" data-i=\"" << k << "\"><title>" << std::to_string(row.Rank)
        << ". " << HtmlText(row.Name) << ": " << Fixed(row.Elo, 2) << " (+"
        << Distance(row.Plus) << " / -" << Distance(row.Minus) << ")</title>";
    if (std::isfinite(row.Plus) && std::isfinite(row.Minus))
      out << "<line x1=\"" << cx << "\" x2=\"" << cx << "\" y1=\""
          << Fixed(y(row.Elo + row.Plus), 1) << "\" y2=\""
          << Fixed(y(row.Elo - row.Minus), 1) << "\"/>";
    out << "<circle cx=\"" << cx << "\" cy=\"" << Fixed(y(row.Elo), 1)
        << "\" r=\"3.5\"/></g>\n";
    if (fLabels)
      out << "<text class=\"label\" transform=\"translate(" << cx << ","
          << top + plotHeight + 10 << ") rotate(-50)\" text-anchor=\"end\">"
          << HtmlText(ShortLabel(row.Name)) << "</text>\n";
  }
  out << "<text transform=\"translate(14," << top + plotHeight / 2
      << ") rotate(-90)\" text-anchor=\"middle\">Elo</text>\n";
  out << "</svg>\n<figcaption>Each player's rating (point) and confidence "
         "interval (bar), in rank order";
  if (int(Data.vRow.size()) > shown)
    out << "; the first " << shown << " of " << Data.vRow.size() << " players";
  out << ".";
  const int groups = CountGroups();
  if (groups > 1) {
    out << " Colours:";
    for (int g = 1; g <= groups; g++)
      out << " <span class=\"" << GroupClass(g) << "\">&#x25CF; group " << g
          << "</span>";
  }
  out << "</figcaption>\n</figure>\n";
}

void CHtmlReport::WriteTable(std::ostream& out) const {
  const bool fGroups = CountGroups() > 1;
  out << "<h2>Rating list</h2>\n<p><label>Filter names: <input id=\"filter\" "
         "type=\"search\" autocomplete=\"off\"></label> (click a heading to "
         "sort)</p>\n<table id=\"ratings\">\n<thead><tr>";
  const std::vector<CRatingColumn> vColumn = RatingColumns(ReportOutput);
  const auto shows = [fGroups](const CRatingColumn& column) {
    return fGroups || column.Format != EColumnFormat::Group;
  };
  for (const CRatingColumn& column : vColumn)
    if (shows(column))
      out << "<th data-key=\"" << column.szKey << "\">" << column.szHeading
          << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < Data.vRow.size(); i++) {
    const CHtmlReportRow& r = Data.vRow[i];
    out << "<tr data-i=\"" << i << "\">";
    for (const CRatingColumn& column : vColumn)
      if (shows(column))
        out << TableCell(column.Format, column.Value(r.Row, r.Group));
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

void CHtmlReport::WriteLos(std::ostream& out) const {
  const CHtmlReportLos& los = Data.Los;
  const size_t n = los.vRow.size();
  out << "<h2>Likelihood of superiority</h2>\n";
  if (n == 0 || los.vProbability.size() != n * n) {
    out << "<p class=\"note\" id=\"los-note\">"
        << HtmlText(los.sNote.empty() ? "Not computed." : los.sNote)
        << "</p>\n";
    return;
  }
  bool fAcrossGroups = false;
  for (const int r : los.vRow)
    fAcrossGroups |= Data.vRow[r].Group != Data.vRow[los.vRow[0]].Group;
  out << "<p>Cell (row, column): the probability, in percent, that the row's "
         "player is stronger than the column's.";
  if (fAcrossGroups)
    out << " A ? stands for two players of separate groups, whom no games "
           "compare.";
  out << "</p>\n<table id=\"los\">\n<thead><tr><th></th>";
  for (const int r : los.vRow)
    out << "<th title=\"" << HtmlText(Data.vRow[r].Row.Name) << "\">"
        << std::to_string(Data.vRow[r].Row.Rank) << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < n; i++) {
    const CRatingRow& row = Data.vRow[los.vRow[i]].Row;
    out << "<tr><th class=\"name\">" << std::to_string(row.Rank) << ". "
        << HtmlText(row.Name) << "</th>";
    for (size_t j = 0; j < n; j++) {
      if (i == j) {
        out << "<td></td>";
        continue;
      }
      const double p = los.vProbability[i * n + j];
      out << "<td style=\"background:" << HeatColour(p) << "\" title=\""
          << Plain(p) << "\">"
          << (std::isfinite(p) ? std::to_string(int(std::floor(100 * p))) : "?")
          << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

// The list as JSON, for the script's sorting and for readers of the page.
void CHtmlReport::WriteData(std::ostream& out) const {
  out << "<script type=\"application/json\" id=\"report-data\">{\"players\":";
  const std::vector<CRatingColumn> vColumn = RatingColumns(ReportOutput);
  CTableWriter writer(out, ETableFormat::Json, ColumnKeys(vColumn));
  for (const CHtmlReportRow& r : Data.vRow) {
    for (const CRatingColumn& column : vColumn)
      WriteDataField(writer, column.Format, column.Value(r.Row, r.Group));
    writer.EndRecord();
  }
  writer.End(false);
  out << "}</script>\n";
}
