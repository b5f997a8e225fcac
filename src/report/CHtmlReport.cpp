/*
 * Turns a finished rating list into a single HTML page, partly drawn here and partly left to the
 * script inside the page. The constructor numbers the players within their groups and ranks the
 * groups by size; Write then streams the sections in page order and changes no member. Charts and
 * heat map are complete markup when written, while the rating table and the head-to-head table go
 * out as empty shells that the script fills from a JSON block. The C++ code and the script
 * therefore share element ids, column keys, format names, colour classes and the order of fields
 * in the JSON arrays, and a change on one side needs the same change on the other.
 */
#include "report/CHtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "report/CTableWriter.h"
#include "report/RatingColumns.h"
#include "report/TextEncoding.h"

namespace {

// Every number of the page is written the same way whatever the locale.
std::string Fixed(double value, int decimals) {
  // A stream of its own keeps the precision and flags set here from leaking into the page's
  // stream. The classic locale gives a point and no digit grouping, so 1234.5 with two decimals is
  // "1234.50", which SVG attributes and JSON can read. Values that are not finite come out as
  // words such as "nan", so callers that need something else test for them first.
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed, std::ios::floatfield);
  text.precision(decimals);
  text << value;
  return text.str();
}

// Uses the stream's default format: up to six significant digits and no trailing zeros. So 95.0 is
// written as "95" and 0.05 stays "0.05", which suits tick labels and percentages whose number of
// decimals is not known beforehand.
std::string Plain(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

// A name cut to at most 24 characters for a label under the chart.
std::string ShortLabel(const std::string& name) {
  // Counted in code points, not bytes: a name of 24 two-byte letters takes 48 bytes and is still
  // kept whole.
  const size_t Longest = 24;
  const std::string utf8 = Utf8FromBytes(name);
  std::vector<size_t> vStart;  // where each character begins
  // UTF-8 continuation bytes have the form 10xxxxxx, so a byte that does not match that pattern
  // begins a character. The cast matters because char may be signed.
  for (size_t i = 0; i < utf8.size(); i++)
    if ((uint8_t(utf8[i]) & 0xC0) != 0x80) vStart.push_back(i);
  if (vStart.size() <= Longest) return utf8;
  // Cuts where the 24th character begins, which keeps 23 characters and makes the ellipsis the
  // 24th. Cutting at a recorded start never splits a multi-byte character.
  return utf8.substr(0, vStart[Longest - 1]) + "\xE2\x80\xA6";  // ellipsis
}

// Background of a heat map cell: red at 0, white at 1/2, green at 1.
std::string HeatColour(double p) {
  // A probability that is not known gets a neutral grey, which the red-white-green scale itself
  // does not produce. The test must come before the clamp, since min and max do not handle NaN
  // reliably.
  if (!std::isfinite(p)) return "rgb(220,220,220)";
  p = std::min(1.0, std::max(0.0, p));
  const double red[3] = {215, 48, 39}, white[3] = {255, 255, 255},
               green[3] = {26, 152, 80};
  const double* from = p < 0.5 ? red : white;
  const double* to = p < 0.5 ? white : green;
  // Rescales the chosen half of the range to 0..1. For p = 0.25, t is 0.5 between red and white,
  // giving rgb(235,152,147); for p = 0.5 the second half applies with t = 0, which is pure white.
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
  // MakeAxis makes Low and High whole multiples of Step with High above Low, so ticks counted from
  // Low end on High and a division by High - Low is valid.
  double Low, High, Step;
};

// Aims at about six steps and picks the step from 1, 2, 5 or 10 times a power of ten, then moves
// both bounds outwards to multiples of it. For -130 to 250 the rough step is 63.3 and the
// magnitude 10, so the step grows through 20 and 50 to 100, and the axis runs from -200 to 300.
// Expects finite bounds.
CAxis MakeAxis(double low, double high) {
  if (!(high > low)) {  // one value: a range around it
    // At least 1 on either side, and more for very large values, where adding 1 could be lost to
    // rounding. Without the padding the range would be 0 and its logarithm below would not be
    // finite.
    const double pad = std::max(1.0, std::fabs(low) * 1e-6);
    low -= pad;
    high += pad;
  }
  const double rough = (high - low) / 6;
  const double magnitude = std::pow(10, std::floor(std::log10(rough)));
  double step = magnitude;
  // The factors rise, and the step stops growing once it is no smaller than the rough step, so the
  // smallest sufficient one remains.
  for (const double factor : {2.0, 5.0, 10.0})
    if (step < rough) step = factor * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// A number of the page's data as the table shows it, with trailing zeros
// dropped; null when it is not finite.
std::string DataNumber(double value, int decimals) {
  // JSON has no notation for NaN or infinity. The script shows null as "nan", "nan%" or "n/a" by
  // column format, and sorts it after the numbers in both directions.
  if (!std::isfinite(value)) return "null";
  std::string text = Fixed(value, decimals);
  // The test for a point protects whole numbers: without it "100" would lose its zeros and become
  // "1". With a point, "12.50" becomes "12.5" and "12.00" becomes "12".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value rounds to "-0.00", which the trimming above leaves as "-0".
  if (text == "-0") text = "0";
  return text;
}

// A number with two decimals; "n/a" for none (a player without an
// interval).
std::string Distance(double value) {
  // Only NaN counts as no value here; an infinite one still goes through Fixed.
  return std::isnan(value) ? "n/a" : Fixed(value, 2);
}

// How the script shows a column (the th's data-format).
const char* FormatName(EColumnFormat format) {
  // The script's cell and number functions compare against these strings, so a new format needs a
  // branch there too, unless two decimals suit it: that is what number falls back to.
  switch (format) {
    case EColumnFormat::Text: return "text";
    case EColumnFormat::Name: return "name";
    case EColumnFormat::Decimals: return "decimals";
    case EColumnFormat::Distance: return "distance";
    case EColumnFormat::Whole: return "whole";
    case EColumnFormat::Percent: return "percent";
    case EColumnFormat::Group: return "group";
  }
  return "text";
}

// A field of the page's data: text as text, a number as the table shows
// it, a share in percent.
std::string DataField(EColumnFormat format, const CColumnValue& value) {
  // Decides both what the table shows and how it sorts, since the script subtracts the fields of
  // all columns but rank and name. The decimals here must not be fewer than those the script
  // prints with toFixed, or digits would be lost.
  switch (format) {
    case EColumnFormat::Text:
      // An integer in a text column goes out as a bare JSON number, so that the script compares it
      // by value; as strings, its subtraction would rest on conversion back to numbers.
      if (std::holds_alternative<int64_t>(value)) return TextOf(value);
      return JsonQuoted(TextOf(value));
    case EColumnFormat::Name: return JsonQuoted(TextOf(value));
    case EColumnFormat::Decimals:
    case EColumnFormat::Distance: return DataNumber(NumberOf(value), 2);
    case EColumnFormat::Whole: return DataNumber(NumberOf(value), 0);
    // Shares are held as fractions and sent in percent: 0.4567 becomes 45.67, and the script adds
    // the % sign.
    case EColumnFormat::Percent: return DataNumber(100 * NumberOf(value), 2);
    case EColumnFormat::Group: return DataNumber(NumberOf(value), 0);
  }
  return "null";
}

// The rank of a player within his group, a column of the page alone.
const char szGroupRankKey[] = "grouprank";

// The classes g0 to g8 are the ones GroupClass and the script's groupClass hand out. Each sets
// color for the legend and table text, and stroke and fill for the bars and points of the charts.
// g8 is the shared colour of the remaining groups, so a larger GroupColours needs more rules here
// and a new fallback class in the script.
const char szStyle[] = R"CSS(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.15em; margin-top: 1.5em; }
.headline { color: #555; font-size: 0.92em; margin-top: 0; }
.summary { color: #444; }
.note { color: #8a4b00; }
table { border-collapse: collapse; }
#ratings, #h2h-table { font-size: 0.92em; }
#ratings th, #ratings td, #h2h-table th, #h2h-table td { padding: 0.15em 0.45em; border-bottom: 1px solid #e4e4e4; }
#ratings td, #h2h-table td { text-align: right; font-variant-numeric: tabular-nums; }
#ratings td.name, #ratings th[data-key="name"], #h2h-table td.name, #h2h-table th.name { text-align: left; white-space: pre; }
#ratings th { cursor: pointer; user-select: none; background: #f2f2f2; position: sticky; top: 0; }
#h2h-table th { background: #f2f2f2; }
#ratings th[aria-sort="ascending"]::after { content: " \25B2"; }
#ratings th[aria-sort="descending"]::after { content: " \25BC"; }
#ratings tbody tr { cursor: pointer; }
#ratings tbody tr:hover { background: #f6f9ff; }
#ratings tbody tr.selected { background: #e3ecff; }
#filter { font-size: 1em; padding: 0.2em; }
.pager button { font-size: 0.9em; }
#h2h { border-left: 3px solid #08519c; padding-left: 0.8em; }
#los td, #los th { width: 2.6em; height: 1.8em; text-align: center; font-size: 0.85em; border: 1px solid #fff; }
#los th.name { text-align: left; white-space: pre; width: auto; padding-right: 0.6em; }
.chart-box { overflow-x: auto; }
.chart .axis { stroke: #444; }
.chart .grid { stroke: #e6e6e6; }
.chart text { font-size: 11px; fill: #333; }
.chart .mark line { stroke-width: 2; }
.g0 { color: #08519c; stroke: #08519c; fill: #08519c; }
.g1 { color: #d94801; stroke: #d94801; fill: #d94801; }
.g2 { color: #238b45; stroke: #238b45; fill: #238b45; }
.g3 { color: #6a51a3; stroke: #6a51a3; fill: #6a51a3; }
.g4 { color: #cb181d; stroke: #cb181d; fill: #cb181d; }
.g5 { color: #525252; stroke: #525252; fill: #525252; }
.g6 { color: #ae017e; stroke: #ae017e; fill: #ae017e; }
.g7 { color: #8c6d31; stroke: #8c6d31; fill: #8c6d31; }
.g8 { color: #969696; stroke: #969696; fill: #969696; }
td.group { font-weight: bold; }
)CSS";

// The table, built from the page's data a page of rows at a time. A click
// on a header and the address's fragment both sort through sortRows, and a
// click on a row and "#player=I" both open the head-to-head table through
// openPlayer, so a page loaded as report.html#sort=elo shows what a click
// on "Elo" shows.
const char szScript[] = R"JS(
(function () {
  'use strict';
  var body = document.body;
  window.onerror = function (message, source, line) {
    body.removeAttribute('data-ok');
    body.setAttribute('data-error', String(message) + ' (line ' + line + ')');
  };
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var players = data.players, opponents = data.opponents;
  var column = {};
  data.columns.forEach(function (key, k) { column[key] = k; });
  var table = document.getElementById('ratings');
  var tbody = table.tBodies[0];
  var pageRows = +table.getAttribute('data-page-rows');
  var headers = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var filterBox = document.getElementById('filter');
  var shownRows = document.getElementById('rows-shown');
  var previous = document.getElementById('previous');
  var next = document.getElementById('next');
  var h2h = document.getElementById('h2h');
  var ascendingFirst = { rank: true, name: true, group: true, grouprank: true };
  var order = players.map(function (p, i) { return i; });
  var visible = order, page = 0, lowerNames = null, selected = -1;

  // A name as the page shows it: control characters as their symbols.
  function shown(value) {
    return String(value).replace(/[\u0000-\u001f\u007f]/g, function (c) {
      var code = c.charCodeAt(0);
      return String.fromCharCode(code === 0x7f ? 0x2421 : 0x2400 + code);
    });
  }
  var entity = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  function text(value) {
    return shown(value).replace(/[&<>"']/g, function (c) { return entity[c]; });
  }
  function name(i) { return players[i][column.name]; }
  // The groups of the colours g0, g1, ..., as the page draws them.
  var colourOf = {};
  (table.getAttribute('data-group-colours') || '').split(' ').forEach(function (g, k) {
    if (g !== '') colourOf[g] = k;
  });
  function groupClass(group) {
    if (!(group > 0)) return 'g0';
    return colourOf[group] !== undefined ? 'g' + colourOf[group] : 'g8';
  }
  function number(format, value) {
    if (value === null)
      return format === 'percent' ? 'nan%' : format === 'distance' ? 'n/a' : 'nan';
    if (format === 'whole') return value.toFixed(0);
    if (format === 'percent') return value.toFixed(2) + '%';
    return value.toFixed(2);
  }
  function cell(format, value) {
    if (format === 'name') return '<td class="name">' + text(value) + '</td>';
    if (format === 'text') return '<td>' + text(value) + '</td>';
    if (format === 'group')
      return '<td class="group ' + groupClass(value) + '">' + (value === null ? '' : value) + '</td>';
    return '<td>' + number(format, value) + '</td>';
  }
  var cells = headers.map(function (th) {
    return { k: column[th.getAttribute('data-key')], format: th.getAttribute('data-format') };
  });
  function rowHtml(i) {
    var p = players[i], html = '<tr data-i="' + i + '"' + (i === selected ? ' class="selected"' : '') + '>';
    for (var c = 0; c < cells.length; c++) html += cell(cells[c].format, p[cells[c].k]);
    return html + '</tr>';
  }

  function isKey(key) {
    return headers.some(function (th) { return th.getAttribute('data-key') === key; });
  }
  function defaultDirection(key) { return ascendingFirst[key] ? 'asc' : 'desc'; }
  // The names in lower case, made once for sorting and filtering.
  function lowerName(i) {
    if (!lowerNames) lowerNames = players.map(function (p, k) { return name(k).toLowerCase(); });
    return lowerNames[i];
  }
  function compareNames(a, b) {
    var lx = lowerName(a), ly = lowerName(b), x = name(a), y = name(b);
    if (lx !== ly) return lx < ly ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Players a and b in the direction's order; missing numbers last, ties
  // in rank order.
  function compareRows(key, sign, a, b) {
    if (key === 'rank') return sign * (a - b);
    var k = column[key], x = players[a][k], y = players[b][k];
    var order = 0;
    if (key === 'name') order = sign * compareNames(a, b);
    else if (x === null || y === null) order = (x === null) - (y === null);
    else order = sign * (x - y);
    return order || a - b;
  }
  function sortRows(key, direction) {
    var sign = direction === 'asc' ? 1 : -1;
    order = players.map(function (p, i) { return i; });
    order.sort(function (a, b) { return compareRows(key, sign, a, b); });
    headers.forEach(function (th) {
      if (th.getAttribute('data-key') === key)
        th.setAttribute('aria-sort', direction === 'asc' ? 'ascending' : 'descending');
      else
        th.removeAttribute('aria-sort');
    });
    table.setAttribute('data-sort', key + ' ' + direction);
  }
  function filterRows(needle) {
    needle = needle.toLowerCase();
    if (needle === '') {
      visible = order;
      return;
    }
    visible = order.filter(function (i) { return lowerName(i).indexOf(needle) >= 0; });
  }
  function showPage(n) {
    var pages = Math.max(1, Math.ceil(visible.length / pageRows));
    page = Math.min(Math.max(0, n), pages - 1);
    var from = page * pageRows, to = Math.min(visible.length, from + pageRows);
    var html = [];
    for (var r = from; r < to; r++) html.push(rowHtml(visible[r]));
    tbody.innerHTML = html.join('');
    shownRows.textContent = visible.length === 0 ? 'no player' :
        'players ' + (from + 1) + '\u2013' + to + ' of ' + visible.length +
        (pages > 1 ? ' (page ' + (page + 1) + ' of ' + pages + ')' : '');
    previous.disabled = page === 0;
    next.disabled = page >= pages - 1;
    table.setAttribute('data-page', String(page + 1));
  }
  function refresh() {
    filterRows(filterBox.value);
    showPage(0);
  }

  function openPlayer(i) {
    if (!(i >= 0 && i < players.length)) return;
    var rows = opponents[i], note = document.getElementById('h2h-note');
    var h2hBody = document.getElementById('h2h-table').tBodies[0];
    selected = i;
    Array.prototype.forEach.call(tbody.rows, function (row) {
      row.className = +row.getAttribute('data-i') === i ? 'selected' : '';
    });
    document.getElementById('h2h-title').textContent =
        'Results of ' + players[i][column.rank] + '. ' + shown(name(i)) + ' against each opponent';
    h2h.hidden = false;
    h2h.setAttribute('data-i', String(i));
    if (!rows) {
      note.textContent = 'The page holds the results of its first ' + opponents.length + ' players only.';
      h2hBody.innerHTML = '';
      return;
    }
    note.textContent = data.h2hnote;
    var html = [];
    rows.forEach(function (o) {
      var opponent = typeof o[0] === 'number' ? name(o[0]) : o[0];
      var score = o[1] > 0 ? 100 * (o[2] + o[4] / 2) / o[1] : null;
      html.push('<tr><td class="name">' + text(opponent) + '</td><td>' + number('whole', o[1]) +
                '</td><td>' + number('whole', o[2]) + '</td><td>' + number('whole', o[3]) +
                '</td><td>' + number('whole', o[4]) + '</td><td>' + number('percent', score) +
                '</td><td>' + number('decimals', o[5]) + '</td><td>' +
                (o[6] === null ? 'n/a' : number('decimals', o[6])) + '</td><td>' +
                number('percent', o[7]) + '</td></tr>');
    });
    h2hBody.innerHTML = html.join('');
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
    if (parameters.filter !== undefined) filterBox.value = parameters.filter;
    if (parameters.sort !== undefined && isKey(parameters.sort)) {
      var direction = parameters.dir === 'asc' || parameters.dir === 'desc'
          ? parameters.dir : defaultDirection(parameters.sort);
      sortRows(parameters.sort, direction);
    }
    filterRows(filterBox.value);
    showPage(parameters.page !== undefined ? parseInt(parameters.page, 10) - 1 || 0 : 0);
    if (parameters.player !== undefined) openPlayer(parseInt(parameters.player, 10));
  }

  headers.forEach(function (th) {
    th.addEventListener('click', function () {
      var key = th.getAttribute('data-key');
      var current = th.getAttribute('aria-sort');
      var direction = current ? (current === 'ascending' ? 'desc' : 'asc') : defaultDirection(key);
      sortRows(key, direction);
      refresh();
      try { history.replaceState(null, '', '#sort=' + key + '&dir=' + direction); } catch (e) {}
    });
  });
  tbody.addEventListener('click', function (event) {
    var row = event.target.closest('tr');
    if (row) openPlayer(+row.getAttribute('data-i'));
  });
  filterBox.addEventListener('input', refresh);
  previous.addEventListener('click', function () { showPage(page - 1); });
  next.addEventListener('click', function () { showPage(page + 1); });
  window.addEventListener('hashchange', applyFragment);
  applyFragment();
  body.setAttribute('data-ok', '1');
  body.setAttribute('data-ready-ms', String(Math.round(performance.now())));
})();
)JS";

}  // namespace

// Works byte by byte after the conversion to UTF-8. The characters it replaces are all ASCII, and
// the bytes of multi-byte characters are all 0x80 or above, so those pass through unchanged.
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
        // Builds the reference from the two hex digits of the byte: a tab, 0x09, becomes
        // "&#x2409;". Line breaks are replaced in the same way, so a name stays on one line. The
        // script's shown function makes the same substitution for names it takes from the JSON.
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

// Keeps a reference to the data, not a copy, so the data must outlive this object. The group
// figures are computed once here; rows added, removed or regrouped afterwards would no longer
// match them.
CHtmlReport::CHtmlReport(const CHtmlReportData& data)
    : Data(data), Groups(0), vInGroup(data.vRow.size(), 0) {
  std::map<int, int> inGroup;  // players of each group so far
  // Relies on the rows being in rank order: the running count of a group is then the player's rank
  // within it. Rows of groups 1, 2, 1 get 1, 1, 2.
  for (size_t i = 0; i < Data.vRow.size(); i++)
    vInGroup[i] = ++inGroup[Data.vRow[i].Group];
  // Counts the groups found among the rows. Connected games have the one group 0, which gives 1,
  // and an empty list gives 0; the methods below test for more than 1 before they mention groups
  // at all.
  Groups = int(inGroup.size());
  vGroupBySize = GroupsBySize(inGroup);
}

// The groups by players shown, most first, then by number: the order of
// the charts and of the colours. With every player shown it is the order
// of the groups' numbers.
std::vector<int> CHtmlReport::GroupsBySize(const std::map<int, int>& players) {
  // The negated count lets the default ascending order of pairs put the largest group first and
  // settle ties by the lower group number. Groups 1, 2 and 3 with 5, 9 and 5 players become
  // (-9,2), (-5,1), (-5,3), and so the order 2, 1, 3.
  std::vector<std::pair<int, int>> vBySize;  // (-players, group)
  for (const auto& [group, count] : players) vBySize.push_back({-count, group});
  std::sort(vBySize.begin(), vBySize.end());
  std::vector<int> vGroup;
  for (const auto& bySize : vBySize) vGroup.push_back(bySize.second);
  return vGroup;
}

// Colour of a group: the CSS classes g0 to g7 for the 8 largest groups
// shown (g0 when the games are connected), g8 for the others.
std::string CHtmlReport::GroupClass(int group) const {
  // A group's colour is its position in vGroupBySize, not its number: with the order 2, 1, 3,
  // group 2 is g0 and group 1 is g1. The script repeats this rule from the list that WriteTable
  // puts in data-group-colours, so charts, legend and table agree.
  if (group <= 0) return "g0";
  const int colours = std::min(int(vGroupBySize.size()), GroupColours);
  for (int k = 0; k < colours; k++)
    if (vGroupBySize[size_t(k)] == group) return "g" + std::to_string(k);
  return "g" + std::to_string(GroupColours);
}

// The script must come last. It runs as soon as the browser reaches it, looks up the table, the
// filter box and the head-to-head section by id, and parses the JSON of WriteData, all of which
// have to exist by then.
void CHtmlReport::Write(std::ostream& out) const {
  WriteHead(out);
  WriteSummary(out);
  WriteCharts(out);
  WriteTable(out);
  WriteLos(out);
  WriteData(out);
  out << "<script>" << szScript << "</script>\n</body>\n</html>\n";
}

void CHtmlReport::WriteHead(std::ostream& out) const {
  // Escaped once and used twice, in the title element and in the heading.
  const std::string title = HtmlText(Data.Summary.sTitle);
  // The policy lets the browser use inline styles and scripts and load nothing else, so an image,
  // font or script file linked from the page would be blocked. The heat map's style attributes
  // also depend on the inline style permission.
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
  // Texts that come from the data go through HtmlText; an empty source or list of anchors is
  // replaced by words, so that the sentence still reads.
  out << "<p class=\"headline\" id=\"headline\">Source: "
      << HtmlText(s.sSource.empty() ? "not named" : s.sSource);
  if (!s.sDay.empty()) out << ". Written on " << HtmlText(s.sDay) << " (UTC)";
  if (!s.sProgram.empty()) out << " by " << HtmlText(s.sProgram);
  out << ". Anchors: " << HtmlText(s.sAnchors.empty() ? "none" : s.sAnchors)
      << ".</p>\n";
  const auto fitted = [](bool f) { return f ? " (fitted)" : " (fixed)"; };
  // The number of games is a double and is written without decimals. The prior and the level use
  // Plain, so a level of 0.95 reads "95%" and a fractional prior keeps its digits.
  out << "<p class=\"summary\" id=\"summary\">" << Fixed(s.Games, 0)
      << " games, " << s.Players << " players; White's advantage "
      << Fixed(s.eloAdvantage, 2) << " Elo" << fitted(s.fAdvantageFitted)
      << ", draw Elo " << Fixed(s.eloDraw, 2) << fitted(s.fDrawFitted)
      << "; prior " << Plain(s.Prior) << " virtual draws per player; "
      << Plain(100 * s.Confidence) << "% intervals";
  // An empty method means that no intervals were computed; the sentence then says so after the
  // level, which is printed either way.
  if (s.sIntervalMethod.empty())
    out << " not computed yet";
  else
    out << " from " << HtmlText(s.sIntervalMethod);
  out << ".</p>\n";
  if (s.LeftOut > 0)
    out << "<p class=\"note\" id=\"left-out\">" << s.LeftOut
        << (s.LeftOut == 1 ? " player" : " players") << " with fewer than "
        << s.MinGames << " games " << (s.LeftOut == 1 ? "is" : "are")
        << " left out of the table, the charts and the heat map.</p>\n";
  if (Groups > 1) {
    // Players left out may leave some groups without anyone shown.
    out << "<p class=\"note\" id=\"groups\">The "
        << (s.LeftOut > 0 ? "players shown" : "games") << " fall into "
        << Groups
        << " separate groups of players who are not connected by "
           "games: "
           "ratings can be compared only within a group (columns Group and "
           "In group, and the colours).";
    // Written inside the note's paragraph, before it is closed, which is why the legend is made of
    // span elements.
    WriteLegend(out);
    out << "</p>\n";
  }
}

// One line: the colours of the largest groups, then of all the others.
void CHtmlReport::WriteLegend(std::ostream& out) const {
  out << " <span id=\"legend\">Colours:";
  // Names at most GroupColours groups one by one. With ten groups, eight get their own entry and
  // the last two share "others"; with exactly eight that entry does not appear.
  const int colours = std::min(int(vGroupBySize.size()), GroupColours);
  for (int k = 0; k < colours; k++)
    out << " <span class=\"" << GroupClass(vGroupBySize[size_t(k)])
        << "\">&#x25CF; group " << vGroupBySize[size_t(k)] << "</span>";
  if (int(vGroupBySize.size()) > colours)
    out << " <span class=\"g" << GroupColours << "\">&#x25CF; others</span>";
  out << "</span>";
}

// One chart for each group of at least two players shown, the largest
// first (most players shown, then the group's number).
void CHtmlReport::WriteCharts(std::ostream& out) const {
  // Holds indices into Data.vRow, which WriteChart uses both to reach the rows and as the data-i
  // of its marks. Filling it in list order keeps each group in rank order, so a chart that is cut
  // short shows the group's best-ranked players.
  std::map<int, std::vector<int>> members;  // rows of each group, in order
  for (size_t i = 0; i < Data.vRow.size(); i++)
    members[Data.vRow[i].Group].push_back(int(i));
  std::vector<int> vCharted;  // the groups of at least two, largest first
  // A group with a single player shown gets no chart, since there is nobody to compare him with.
  // Walking vGroupBySize keeps the largest first.
  for (const int group : vGroupBySize)
    if (members[group].size() >= 2) vCharted.push_back(group);
  // Leaves before the heading is written, so that no empty section appears.
  if (vCharted.empty()) return;
  out << "<h2>Ratings and their intervals</h2>\n";
  const int charts = std::min(int(vCharted.size()), MaxCharts);
  for (int k = 0; k < charts; k++)
    WriteChart(out, vCharted[size_t(k)], members[vCharted[size_t(k)]]);
  // Counts only the groups that qualify for a chart, so with eleven of them it reads "the 8
  // largest of the 11".
  if (int(vCharted.size()) > charts)
    out << "<p class=\"note\" id=\"charts-note\">Charts of the " << charts
        << " largest of the " << vCharted.size()
        << " groups of at least two players shown.</p>\n";
}

// Works in two passes over the players shown: the first finds the range of ratings and interval
// ends to fix the axis, the second draws with the x and y mappings built from it. vMember must not
// be empty, as the slot width is divided by the number shown; WriteCharts passes at least two.
void CHtmlReport::WriteChart(std::ostream& out, int group,
                             const std::vector<int>& vMember) const {
  const int shown = std::min(int(vMember.size()), ChartPlayers);
  const auto rowOf = [&](int k) -> const CRatingRow& {
    return Data.vRow[size_t(vMember[size_t(k)])].Row;
  };
  // Starting from the infinities lets the first finite value replace both.
  double low = INFINITY, high = -INFINITY;
  for (int k = 0; k < shown; k++) {
    const CRatingRow& row = rowOf(k);
    // Each value is tested by itself, so a player whose interval is NaN still contributes his
    // rating to the range.
    for (const double v : {row.Elo - row.Minus, row.Elo + row.Plus, row.Elo})
      if (std::isfinite(v)) {
        low = std::min(low, v);
        high = std::max(high, v);
      }
  }
  // With no finite value at all the range becomes the single point 0, which MakeAxis widens to
  // -1..1, and the chart shows names without marks.
  if (!std::isfinite(low)) low = high = 0;
  const CAxis axis = MakeAxis(low, high);
  // Each player's name stands under his mark, in a slot of at least 14
  // pixels; a wide chart scrolls.
  const double left = 60, right = 20, top = 15, bottom = 140;
  // Up to 58 players share 820 pixels; beyond that the 14 pixel minimum applies and the chart
  // grows wider. Ten players get 82 pixels each, while 100 get 14 and make the chart 60 + 20 +
  // 1400 = 1480 wide.
  const double slot = std::max(14.0, 820.0 / shown), plotHeight = 300;
  const double width = left + right + slot * shown;
  const double height = top + plotHeight + bottom;
  // The middle of slot k, so the first mark stands half a slot to the right of the axis.
  const auto x = [&](int k) { return left + (k + 0.5) * slot; };
  // SVG's y grows downwards, hence the distance from the top of the axis. On an axis from -200 to
  // 300, the value 300 lies at 15, 50 at 165 and -200 at 315.
  const auto y = [&](double v) {
    return top + plotHeight * (axis.High - v) / (axis.High - axis.Low);
  };

  out << "<figure>\n<figcaption>";
  // The branches write just the first letter, capital or small, of the "Each" that the next output
  // completes.
  if (Groups > 1)
    out << "Group " << group << ": e";
  else
    out << "E";
  out << "ach player's rating (point) and confidence interval (bar), in "
         "rank order";
  if (int(vMember.size()) > shown)
    out << "; the first " << shown << " of " << vMember.size() << " players";
  out << ".</figcaption>\n";
  out << "<div class=\"chart-box\"><svg class=\"chart\" "
         "data-group=\""
      << group << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\""
      << Plain(width) << "\" height=\"" << height << "\" viewBox=\"0 0 "
      << Plain(width) << " " << height << "\" role=\"img\">\n";
  // Both bounds are multiples of the step, so the quotient is whole apart from rounding error;
  // lround removes that, where plain truncation could drop the top tick.
  const int ticks = int(std::lround((axis.High - axis.Low) / axis.Step));
  for (int k = 0; k <= std::min(ticks, 50); k++) {
    // Computed from k each time instead of adding the step repeatedly, so rounding errors do not
    // build up along the axis.
    const double v = axis.Low + k * axis.Step;
    // The label's y is shifted by 4 because SVG places text by its baseline; that centres the
    // small digits on their grid line.
    out << "<line class=\"grid\" x1=\"" << left << "\" x2=\""
        << Plain(width - right) << "\" y1=\"" << Fixed(y(v), 1) << "\" y2=\""
        << Fixed(y(v), 1) << "\"/><text x=\"" << left - 6 << "\" y=\""
        << Fixed(y(v) + 4, 1) << "\" text-anchor=\"end\">" << Plain(v)
        << "</text>\n";
  }
  out << "<line class=\"axis\" x1=\"" << left << "\" x2=\"" << left
      << "\" y1=\"" << top << "\" y2=\"" << top + plotHeight << "\"/>\n";
  // The name is written before the rating is tested, so a player without a finite rating keeps his
  // slot and label and the others stay in place.
  for (int k = 0; k < shown; k++) {
    const CRatingRow& row = rowOf(k);
    const std::string cx = Fixed(x(k), 1);
    // The name ends at the anchor below the slot and runs down to the left, since it is anchored
    // at its end and rotated about that point. The large bottom margin is there for these names.
    out << "<text class=\"label\" transform=\"translate(" << cx << ","
        << top + plotHeight + 10 << ") rotate(-60)\" text-anchor=\"end\">"
        << HtmlText(ShortLabel(row.Name)) << "</text>\n";
    if (!std::isfinite(row.Elo)) continue;
    // data-i is the player's index in the whole list, the same one the page's data and "#player=I"
    // use, not his place in the chart. The title is the browser's tooltip and carries the full
    // name, which the label may have shortened.
    out << "<g class=\"mark " << GroupClass(group) << "\" data-i=\""
        << vMember[size_t(k)] << "\"><title>" << std::to_string(row.Rank)
        << ". " << HtmlText(row.Name) << ": " << Fixed(row.Elo, 2) << " (+"
        << Distance(row.Plus) << " / -" << Distance(row.Minus) << ")</title>";
    // The two sides are separate, so the bar need not be centred on the point. When either is not
    // finite there is no bar, and the point stands alone.
    if (std::isfinite(row.Plus) && std::isfinite(row.Minus))
      out << "<line x1=\"" << cx << "\" x2=\"" << cx << "\" y1=\""
          << Fixed(y(row.Elo + row.Plus), 1) << "\" y2=\""
          << Fixed(y(row.Elo - row.Minus), 1) << "\"/>";
    out << "<circle cx=\"" << cx << "\" cy=\"" << Fixed(y(row.Elo), 1)
        << "\" r=\"3.5\"/></g>\n";
  }
  out << "<text transform=\"translate(14," << top + plotHeight / 2
      << ") rotate(-90)\" text-anchor=\"middle\">Elo</text>\n";
  out << "</svg></div>\n</figure>\n";
}

// Writes only the frame of the table; the script fills the body from the JSON, one page of rows at
// a time. The ids and data attributes here are the ones the script looks up.
void CHtmlReport::WriteTable(std::ostream& out) const {
  const bool fGroups = Groups > 1;
  out << "<h2>Rating list</h2>\n<p><label>Filter names: <input id=\"filter\" "
         "type=\"search\" autocomplete=\"off\"></label> (click a heading to "
         "sort, a row for the player's results against each opponent)</p>\n"
         "<p class=\"pager\"><button type=\"button\" id=\"previous\">&#x2039; "
         "previous</button> <span id=\"rows-shown\"></span> <button "
         "type=\"button\" id=\"next\">next &#x203A;</button></p>\n"
         "<table id=\"ratings\" data-page-rows=\""
      << PageRows << "\"";
  if (fGroups) {  // the groups of the colours g0, g1, ..., for the script
    out << " data-group-colours=\"";
    // The position in this list is the colour number: "2 1 3" gives group 2 the class g0. Groups
    // missing from it get g8 in the script.
    for (int k = 0; k < std::min(Groups, GroupColours); k++)
      out << (k > 0 ? " " : "") << vGroupBySize[size_t(k)];
    out << "\"";
  }
  out << ">\n<thead><tr>";
  for (const CRatingColumn& column : RatingColumns(ReportOutput)) {
    // The group column is left out when there is just one group, though its values stay in the
    // JSON. That works because the script finds each field by its key and not by the position of
    // the heading. A fragment that sorts by a key without a heading is ignored.
    if (column.Format == EColumnFormat::Group && !fGroups) continue;
    // Key and heading are written as they stand, not through HtmlText, so the column definitions
    // have to supply valid HTML.
    out << "<th data-key=\"" << column.szKey << "\" data-format=\""
        << FormatName(column.Format) << "\">" << column.szHeading << "</th>";
  }
  // The format is text because the script then prints the number unchanged; the JSON value is
  // still a number, so the column sorts by value.
  if (fGroups)
    out << "<th data-key=\"" << szGroupRankKey
        << "\" data-format=\"text\">In group</th>";
  // The section stays hidden until the script's openPlayer fills it. The nine headings must keep
  // the order of the cells openPlayer writes; Score has no field in the data and is worked out
  // there from the games, wins and draws.
  out << "</tr></thead>\n<tbody></tbody>\n</table>\n"
         "<section id=\"h2h\" hidden>\n<h2 id=\"h2h-title\"></h2>\n<p "
         "id=\"h2h-note\"></p>\n<table id=\"h2h-table\">\n<thead><tr><th "
         "class=\"name\">Opponent</th><th>Games</th><th>W</th><th>L</th>"
         "<th>D</th><th>Score</th><th>Diff</th><th>SD</th><th>LOS</th></tr>"
         "</thead>\n<tbody></tbody>\n</table>\n</section>\n";
}
void CHtmlReport::WriteLos(std::ostream& out) const {
  const CHtmlReportLos& los = Data.Los;
  const size_t n = los.vRow.size();
  out << "<h2>Likelihood of superiority</h2>\n";
  // The second test guarantees that i * n + j below stays inside the vector. If the size does not
  // fit, the page shows the note in place of the map, just as when there are no players.
  if (n == 0 || los.vProbability.size() != n * n) {
    out << "<p class=\"note\" id=\"los-note\">"
        << HtmlText(los.sNote.empty() ? "Not computed." : los.sNote)
        << "</p>\n";
    return;
  }
  // Comparing each player with the first is enough: if none differs from him, all are in one
  // group. The indices in los.vRow must be valid positions in Data.vRow.
  bool fAcrossGroups = false;
  for (const int r : los.vRow)
    fAcrossGroups |= Data.vRow[r].Group != Data.vRow[los.vRow[0]].Group;
  out << "<p>Cell (row, column): the probability, in percent, that the row's "
         "player is stronger than the column's.";
  if (fAcrossGroups)
    out << " A ? stands for two players of separate groups, whom no games "
           "compare.";
  out << "</p>\n<table id=\"los\">\n<thead><tr><th></th>";
  // Columns are headed by rank alone to keep them narrow; the name is in the tooltip, and the same
  // players label the rows in the same order.
  for (const int r : los.vRow)
    out << "<th title=\"" << HtmlText(Data.vRow[r].Row.Name) << "\">"
        << std::to_string(Data.vRow[r].Row.Rank) << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < n; i++) {
    const CRatingRow& row = Data.vRow[los.vRow[i]].Row;
    out << "<tr><th class=\"name\">" << std::to_string(row.Rank) << ". "
        << HtmlText(row.Name) << "</th>";
    for (size_t j = 0; j < n; j++) {
      // A player is not compared with himself; the cell stays empty and the diagonal value is not
      // read.
      if (i == j) {
        out << "<td></td>";
        continue;
      }
      // Row i against column j, so the mirrored cell (j, i) holds the opposite question and is
      // read separately, not derived.
      const double p = los.vProbability[i * n + j];
      const bool fKnown = std::isfinite(p);
      // The percentage is cut down, not rounded, so 0.996 shows as 99 and does not pass for
      // certainty; the tooltip gives the probability to six digits. An unknown one shows "?" on
      // the grey of HeatColour.
      out << "<td style=\"background:" << HeatColour(p) << "\" title=\""
          << (fKnown ? Plain(p) : "n/a") << "\">"
          << (fKnown ? std::to_string(int(std::floor(100 * p))) : "?")
          << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";
}

// The list as JSON, for the script's table and for readers of the page.
void CHtmlReport::WriteData(std::ostream& out) const {
  // The same column list writes the keys and then the fields of each player, which keeps the two
  // in step. Texts go through JsonQuoted and not HtmlText, because HTML does not decode references
  // inside a script element and they would show up literally in the names.
  const std::vector<CRatingColumn> vColumn = RatingColumns(ReportOutput);
  out << "<script type=\"application/json\" id=\"report-data\">{\"columns\":[";
  for (const CRatingColumn& column : vColumn)
    out << JsonQuoted(column.szKey) << ",";
  // The rank within the group is not among the columns of RatingColumns, so its key is added last
  // here and its value last in each row below. Being always present, it also ends each list that
  // the loops leave with a trailing comma.
  out << JsonQuoted(szGroupRankKey) << "],\n\"players\":[";
  for (size_t i = 0; i < Data.vRow.size(); i++) {
    const CHtmlReportRow& r = Data.vRow[i];
    out << (i > 0 ? ",\n[" : "\n[");
    for (const CRatingColumn& column : vColumn)
      out << DataField(column.Format, column.Value(r.Row, r.Group)) << ",";
    out << vInGroup[i] << "]";
  }
  // The comma belongs to the members that WriteOpponents adds, so that method has to write at
  // least one; it does even when there are no opponents.
  out << "\n],\n";
  WriteOpponents(out);
  out << "}</script>\n";
}

void CHtmlReport::WriteOpponents(std::ostream& out) const {
  const CHtmlReportHeadToHead& h2h = Data.HeadToHead;
  // The smallest of the three sizes keeps the index valid and means that each entry belongs to the
  // player at the same position in "players". For a player beyond it, the script finds no entry
  // and says that the page holds only the first ones.
  const size_t players = std::min(
      {h2h.vvOpponent.size(), Data.vRow.size(), size_t(HeadToHeadPlayers)});
  out << "\"h2hnote\":" << JsonQuoted(h2h.sNote) << ",\n\"opponents\":[";
  for (size_t i = 0; i < players; i++) {
    out << (i > 0 ? ",\n[" : "\n[");
    const std::vector<CHtmlReportOpponent>& rows = h2h.vvOpponent[i];
    for (size_t k = 0; k < rows.size(); k++) {
      const CHtmlReportOpponent& o = rows[k];
      // The script tells the two cases apart by type: a number is an index into "players", a
      // string is a name. The quotes keep a name made of digits from being taken for an index.
      out << (k > 0 ? ",[" : "[")
          << (o.Row >= 0 ? std::to_string(o.Row) : JsonQuoted(o.Name)) << ","
          << DataNumber(o.Games, 0) << "," << DataNumber(o.Won, 0) << ","
          << DataNumber(o.Lost, 0) << "," << DataNumber(o.Drawn, 0) << ","
          << DataNumber(o.Diff, 2) << "," << DataNumber(o.Sd, 2) << ","
          << DataNumber(100 * o.Los, 2) << "]";
    }
    out << "]";
  }
  out << "\n]";
}
