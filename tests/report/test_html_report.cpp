// The HTML report writer: names shown as written and never as markup, the
// data block safe inside its <script>, the head line, the charts of the
// groups and their caps, groups, the heat map or its note, and the
// head-to-head rows the page holds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "browser/ReportFixture.h"
#include "report/CHtmlReport.h"
#include "report/TextEncoding.h"

namespace {

using namespace report_fixture;

std::string Page(const CHtmlReportData& data) {
  std::ostringstream out;
  CHtmlReport(data).Write(out);
  return out.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    n++;
  return n;
}

// The contents of the element that starts with opening.
std::string Element(const std::string& page, const std::string& opening,
                    const std::string& closing) {
  const size_t start = page.find(opening);
  if (start == std::string::npos) return "";
  const size_t end = page.find(closing, start);
  return page.substr(start + opening.size(), end - start - opening.size());
}

// The page without its script and its data: what the writer drew itself.
std::string Drawn(const std::string& page) {
  return page.substr(0, page.find("<script"));
}

std::string DataBlock(const std::string& page) {
  return Element(page, "<script type=\"application/json\" id=\"report-data\">",
                 "</script>");
}

// Players in groups of the given sizes, strongest group first, each
// group's players in rank order.
CHtmlReportData GroupsOfSizes(const std::vector<int>& sizes) {
  CHtmlReportData data;
  int rank = 0;
  for (size_t g = 0; g < sizes.size(); g++)
    for (int k = 0; k < sizes[g]; k++, rank++)
      data.vRow.push_back(Row(
          rank + 1, "G" + std::to_string(g + 1) + "-" + std::to_string(k + 1),
          900 - rank, 10, int(g) + 1));
  SetDifferences(data.vRow);
  data.Summary = Summary(100, rank);
  return data;
}

}  // namespace

TEST(HtmlText, EscapesSpecialCharactersAndShowsControls) {
  EXPECT_EQ("&lt;b&gt;&quot;Engine&quot; &amp; co&lt;/b&gt;",
            HtmlText(szMarkupName));
  EXPECT_EQ("it&#39;s", HtmlText("it's"));
  EXPECT_EQ(szLatin1NameUtf8, HtmlText(szLatin1Name));
  EXPECT_EQ("A&#x240D;&#x240A;B&#x2409;&#x2421;", HtmlText("A\r\nB\t\x7F"));
}

TEST(HtmlReport, NamesAreTextNotMarkup) {
  const std::string page = Page(OddNames());
  const std::string escaped = "&lt;b&gt;&quot;Engine&quot; &amp; co&lt;/b&gt;";
  EXPECT_EQ(std::string::npos, page.find(szMarkupName));
  // On the chart's axis and in the heat map.
  EXPECT_NE(std::string::npos, page.find("\">" + escaped + "</text>"));
  EXPECT_NE(std::string::npos,
            page.find("<th class=\"name\">2. " + escaped + "</th>"));
  EXPECT_EQ(0u, Count(page, "<b>"));
  // Only the page's own two script blocks open and close.
  EXPECT_EQ(2u, Count(page, "<script"));
  EXPECT_EQ(2u, Count(page, "</script>"));
  EXPECT_NE(std::string::npos,
            page.find("\">Evil &lt;/script&gt;&lt;script&gt;"));
  // The title is escaped in <title> and in the heading.
  EXPECT_NE(std::string::npos,
            page.find("<title>Report &lt;test&gt; &amp; fixture</title>"));
}

TEST(HtmlReport, DataBlockHoldsNoTagAndKeepsTheNames) {
  const std::string json = DataBlock(Page(OddNames()));
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(std::string::npos, json.find('<'));
  EXPECT_NE(std::string::npos,
            json.find("[2,\"\\u003cb>\\\"Engine\\\" & co\\u003c/b>\","));
  EXPECT_NE(std::string::npos,
            json.find(",\"Evil \\u003c/script>\\u003cscript>"));
  EXPECT_NE(std::string::npos,
            json.find(std::string(",\"") + szLatin1NameUtf8 + "\","));
  EXPECT_NE(std::string::npos, json.find(",33.25,-86.75,"));
}

// The table's heading names every column with its format; the data hold
// each player as one array of the columns' fields, numbers as the table
// shows them (shares in percent), the rank within the group last.
TEST(HtmlReport, ColumnsOfTheTableAndTheData) {
  const std::string page = Page(OddNames());
  EXPECT_NE(
      std::string::npos,
      page.find(
          "<thead><tr><th data-key=\"rank\" data-format=\"text\">Rank</th>"
          "<th data-key=\"name\" data-format=\"name\">Name</th><th "
          "data-key=\"elo\" data-format=\"decimals\">Elo</th><th "
          "data-key=\"diff\" data-format=\"decimals\">Diff</th><th "
          "data-key=\"plus\" data-format=\"distance\">+</th><th "
          "data-key=\"minus\" data-format=\"distance\">\xE2\x88\x92</th><th "
          "data-key=\"games\" data-format=\"whole\">Games</th><th "
          "data-key=\"score\" data-format=\"percent\">Score</th><th "
          "data-key=\"opponents\" data-format=\"decimals\">Oppo.</th><th "
          "data-key=\"draws\" data-format=\"percent\">Draws</th><th "
          "data-key=\"wins\" data-format=\"percent\">Win</th><th "
          "data-key=\"won\" data-format=\"whole\">W</th><th "
          "data-key=\"lost\" data-format=\"whole\">L</th><th "
          "data-key=\"drawn\" data-format=\"whole\">D</th><th "
          "data-key=\"group\" data-format=\"group\">Group</th><th "
          "data-key=\"grouprank\" data-format=\"text\">In group</th></tr>"
          "</thead>\n<tbody></tbody>"));
  const std::string json = DataBlock(page);
  EXPECT_EQ(0u, json.find("{\"columns\":[\"rank\",\"name\",\"elo\",\"diff\","
                          "\"plus\",\"minus\",\"games\",\"score\","
                          "\"opponents\",\"draws\",\"wins\",\"won\",\"lost\","
                          "\"drawn\",\"group\",\"grouprank\"],\n"));
  // 12 games: 6 won, 1 drawn; 54.17% = 6.5 / 12.
  EXPECT_NE(std::string::npos,
            json.find("\"players\":[\n[1,\"Zeta 2\",150.5,0,41,39,12,54.17,"
                      "-15.05,8.33,50,6,5,1,2,1],\n"));
  // The last player is the fourth of group 1.
  EXPECT_NE(std::string::npos,
            json.find("[6,\"Aurora 3.1\",-233.75,-173.75,46,44,20,50,23.38,0,"
                      "50,10,10,0,1,4]\n],\n"));
}

TEST(HtmlReport, Latin1BytesBecomeUtf8) {
  const std::string page = Page(OddNames());
  EXPECT_EQ(Utf8FromBytes(page), page) << "the page is not valid UTF-8";
  EXPECT_NE(std::string::npos,
            page.find(std::string(">") + szLatin1NameUtf8 + "<"));
}

// One chart per group of at least two players shown, the largest first,
// each of the first 100 of its group, every name on its axis.
TEST(HtmlReport, ChartsOfTheGroups) {
  const std::string page = Page(OddNames());
  EXPECT_EQ(6u, Count(page, "<g class=\"mark "));
  EXPECT_EQ(6u, Count(page, "<text class=\"label\""));
  ASSERT_EQ(2u, Count(page, "<svg class=\"chart\""));
  EXPECT_LT(page.find("<svg class=\"chart\" data-group=\"1\""),
            page.find("<svg class=\"chart\" data-group=\"2\""));
  EXPECT_NE(std::string::npos, page.find("<figcaption>Group 2: each player"));
  // Group 2's chart: rows 0 and 4 of the list, in its colour.
  const std::string second =
      Element(page, "<svg class=\"chart\" data-group=\"2\"", "</svg>");
  EXPECT_EQ(2u, Count(second, "<g class=\"mark g1\""));
  EXPECT_NE(std::string::npos, second.find("data-i=\"4\"><title>5. alpha 1"));
  EXPECT_NE(std::string::npos, second.find(">Zeta 2</text>"));

  // Groups of one player get no chart; at most 8 charts, the largest first.
  const std::string many =
      Page(GroupsOfSizes({3, 2, 1, 5, 2, 2, 2, 2, 2, 2, 2, 1}));
  EXPECT_EQ(8u, Count(many, "<svg class=\"chart\""));
  EXPECT_LT(many.find("data-group=\"4\""), many.find("data-group=\"1\""));
  EXPECT_EQ(std::string::npos, many.find("data-group=\"3\""));
  EXPECT_EQ(std::string::npos, many.find("data-group=\"11\""));
  EXPECT_NE(std::string::npos, many.find("Charts of the 8 largest of the 10 "
                                         "groups of at least two players"));
}

TEST(HtmlReport, ChartShowsTheFirstHundred) {
  const std::string page = Page(Long(130));
  EXPECT_EQ(1u, Count(page, "<svg class=\"chart\""));
  EXPECT_EQ(100u, Count(page, "<g class=\"mark "));
  EXPECT_EQ(100u, Count(page, "<text class=\"label\""));
  EXPECT_NE(std::string::npos, page.find("the first 100 of 130 players"));
  EXPECT_NE(std::string::npos,
            page.find("data-i=\"99\"><title>100. Player 031"));
  EXPECT_EQ(std::string::npos, page.find("data-i=\"100\"><title>"));
}

// The list shows each player's group and rank within it; the legend is
// one line, the groups past the 8 largest as others.
TEST(HtmlReport, SeparateGroupsAreMarked) {
  const std::string twoGroups = Page(OddNames());
  EXPECT_NE(std::string::npos, twoGroups.find("into 2 separate groups"));
  EXPECT_NE(std::string::npos, twoGroups.find("<th data-key=\"group\""));
  EXPECT_NE(std::string::npos,
            twoGroups.find("<span id=\"legend\">Colours: <span class=\"g0\">"
                           "&#x25CF; group 1</span> <span class=\"g1\">"
                           "&#x25CF; group 2</span></span>"));
  const std::string oneGroup = Page(Long(10));
  EXPECT_EQ(std::string::npos, oneGroup.find("separate groups"));
  EXPECT_EQ(std::string::npos, oneGroup.find("data-key=\"group\""));
  EXPECT_EQ(std::string::npos, oneGroup.find("data-key=\"grouprank\""));

  const std::string eleven = Page(GroupsOfSizes(std::vector<int>(11, 2)));
  const std::string legend = Element(eleven, "<span id=\"legend\">", "</p>");
  EXPECT_EQ(std::string::npos, legend.find('\n'));
  EXPECT_NE(std::string::npos, legend.find("class=\"g7\">&#x25CF; group 8<"));
  EXPECT_EQ(std::string::npos, legend.find("group 9"));
  EXPECT_NE(std::string::npos, legend.find("class=\"g8\">&#x25CF; others<"));
  // Rank within the group: the 21st player is the first of group 11.
  EXPECT_NE(std::string::npos, DataBlock(eleven).find("\"G11-1\",880,"));
  EXPECT_NE(std::string::npos, DataBlock(eleven).find(",11,1],\n[22,"));
}

// With players left out, a group of a higher number may have more players
// shown: the colours go to the groups by players shown, the legend, the
// charts and the table's script alike, and the note speaks of the players
// shown.
TEST(HtmlReport, ColoursGoToTheLargestGroupsShown) {
  CHtmlReportData data = GroupsOfSizes({1, 3, 2});
  data.Summary.MinGames = 20;
  data.Summary.LeftOut = 4;
  const std::string page = Page(data);
  EXPECT_NE(std::string::npos,
            page.find("The players shown fall into 3 separate groups"));
  EXPECT_NE(std::string::npos,
            page.find("<span id=\"legend\">Colours: <span class=\"g0\">"
                      "&#x25CF; group 2</span> <span class=\"g1\">&#x25CF; "
                      "group 3</span> <span class=\"g2\">&#x25CF; group "
                      "1</span></span>"));
  EXPECT_NE(std::string::npos,
            page.find("<table id=\"ratings\" data-page-rows=\"1000\" "
                      "data-group-colours=\"2 3 1\">"));
  const std::string second =
      Element(page, "<svg class=\"chart\" data-group=\"2\"", "</svg>");
  EXPECT_EQ(3u, Count(second, "<g class=\"mark g0\""));
  const std::string third =
      Element(page, "<svg class=\"chart\" data-group=\"3\"", "</svg>");
  EXPECT_EQ(2u, Count(third, "<g class=\"mark g1\""));

  // Past the 8 largest shown, whatever their numbers, the others.
  std::vector<int> sizes(10, 2);
  sizes[9] = 3;
  const std::string ten = Page(GroupsOfSizes(sizes));
  const std::string legend = Element(ten, "<span id=\"legend\">", "</p>");
  EXPECT_EQ(0u, legend.find("Colours: <span class=\"g0\">&#x25CF; group 10<"));
  EXPECT_NE(std::string::npos, legend.find("class=\"g7\">&#x25CF; group 7<"));
  EXPECT_EQ(std::string::npos, legend.find("group 8<"));
  EXPECT_NE(std::string::npos, legend.find("class=\"g8\">&#x25CF; others<"));
  EXPECT_NE(std::string::npos, ten.find("data-group-colours=\"10 1 2 3 4 5 6 "
                                        "7\">"));
}

TEST(HtmlReport, HeatMapOrItsNote) {
  const std::string withLos = Page(OddNames());
  const std::string map = Element(withLos, "<table id=\"los\">", "</table>");
  ASSERT_FALSE(map.empty());
  EXPECT_EQ(std::string::npos, withLos.find("id=\"los-note\""));
  EXPECT_EQ(12u, Count(map, "<td style="));  // 4 x 4 without the diagonal
  EXPECT_EQ(4u, Count(map, "<td></td>"));
  EXPECT_NE(std::string::npos, map.find("title=\"0.983\">98</td>"));
  EXPECT_NE(std::string::npos,
            map.find("background:rgb(26,152,80)\" title=\"0.999\">99</td>"));
  EXPECT_NE(std::string::npos, map.find("title=\"0.001\">0</td>"));
  EXPECT_NE(std::string::npos, map.find("<th class=\"name\">2. &lt;b&gt;"));
  // The first four players are of two groups: the page says what ? means.
  const std::string question = "A ? stands for two players of separate groups";
  EXPECT_NE(std::string::npos, withLos.find(question));
  CHtmlReportData oneGroup = OddNames();
  for (CHtmlReportRow& row : oneGroup.vRow) row.Group = 0;
  EXPECT_EQ(std::string::npos, Page(oneGroup).find(question));
  // Across groups the likelihood is undefined: ?, and n/a as its title.
  CHtmlReportData across = OddNames();
  across.Los.vProbability[1] = NAN;
  const std::string acrossMap =
      Element(Page(across), "<table id=\"los\">", "</table>");
  EXPECT_NE(std::string::npos,
            acrossMap.find("background:rgb(220,220,220)\" title=\"n/a\">?<"));
  EXPECT_EQ(std::string::npos, acrossMap.find("nan"));

  const std::string without = Page(Long(130));
  EXPECT_EQ(std::string::npos, without.find("<table id=\"los\">"));
  EXPECT_NE(std::string::npos,
            without.find("<p class=\"note\" id=\"los-note\">Not computed: the "
                         "covariance of 130 players takes too long.</p>"));
}

TEST(HtmlReport, SummaryLine) {
  const std::string summary =
      Element(Page(OddNames()), "<p class=\"summary\" id=\"summary\">", "</p>");
  EXPECT_EQ(
      "48 games, 6 players; White's advantage 31.25 Elo (fitted), draw Elo "
      "97.30 (fixed); prior 2 virtual draws per player; 95% intervals from "
      "the exact posterior of each player.",
      summary);
  CHtmlReportData data = OddNames();
  data.Summary.sIntervalMethod.clear();
  EXPECT_NE(std::string::npos,
            Page(data).find("95% intervals not computed yet.</p>"));
}

TEST(HtmlReport, HeadLineAndPlayersLeftOut) {
  CHtmlReportData data = Long(5);
  EXPECT_NE(std::string::npos,
            Page(data).find("<p class=\"headline\" id=\"headline\">Source: "
                            "not named. Anchors: none.</p>"));
  EXPECT_EQ(std::string::npos, Page(data).find("id=\"left-out\""));
  data.Summary.sSource = "a.pgn, b&c.pgn, 2 games entered by hand";
  data.Summary.sDay = "2026-01-31";
  data.Summary.sProgram = "elorate 9.9";
  data.Summary.sAnchors = "1 fixed (<A>)";
  data.Summary.MinGames = 20;
  data.Summary.LeftOut = 3;
  const std::string page = Page(data);
  EXPECT_NE(std::string::npos,
            page.find("id=\"headline\">Source: a.pgn, b&amp;c.pgn, 2 games "
                      "entered by hand. Written on 2026-01-31 (UTC) by elorate "
                      "9.9. Anchors: 1 fixed (&lt;A&gt;).</p>"));
  EXPECT_NE(std::string::npos,
            page.find("id=\"left-out\">3 players with fewer than 20 games "
                      "are left out of the table, the charts and the heat "
                      "map.</p>"));
}

// The page holds the rows of its first players against their opponents:
// an opponent shown by his row's index, one left out by his name.
TEST(HtmlReport, HeadToHeadRowsOfTheFirstPlayers) {
  CHtmlReportData data = Long(3);
  CHtmlReportOpponent shown;
  shown.Row = 2;
  shown.Games = 4;
  shown.Won = 2;
  shown.Lost = 1;
  shown.Drawn = 1;
  shown.Diff = 15.004;
  shown.Sd = 20.5;
  shown.Los = 0.76543;
  CHtmlReportOpponent leftOut = shown;
  leftOut.Row = -1;
  leftOut.Name = "Gone <b>";
  leftOut.Sd = NAN;
  data.HeadToHead.vvOpponent = {{shown, leftOut}, {}};
  data.HeadToHead.sNote = "From the covariance.";
  const std::string json = DataBlock(Page(data));
  EXPECT_NE(std::string::npos,
            json.find(
                "\"h2hnote\":\"From the covariance.\",\n\"opponents\":"
                "[\n[[2,4,2,1,1,15,20.5,76.54],[\"Gone \\u003cb>\",4,2,1,1,"
                "15,null,76.54]],\n[]\n]}"));
  CHtmlReportData many = Long(2001);
  many.HeadToHead.vvOpponent.assign(2001, {});
  EXPECT_EQ(size_t(CHtmlReport::HeadToHeadPlayers),
            Count(DataBlock(Page(many))
                      .substr(DataBlock(Page(many)).find("\"opponents\"")),
                  "[]"));
}

TEST(HtmlReport, LoadsNothingFromTheNetwork) {
  const std::string page = Page(OddNames());
  EXPECT_EQ(std::string::npos, page.find("src="));
  EXPECT_EQ(std::string::npos, page.find("href="));
  EXPECT_EQ(std::string::npos, page.find("@import"));
  EXPECT_NE(std::string::npos, page.find("default-src 'none'"));
}

TEST(HtmlReport, RatingThatIsNotANumber) {
  CHtmlReportData data = Long(3);
  data.vRow[1].Row.Elo = NAN;
  data.vRow[2].Row.Plus = INFINITY;
  const std::string page = Page(data);
  EXPECT_NE(std::string::npos, DataBlock(page).find("[2,\"Player 002\",null,"));
  EXPECT_NE(std::string::npos, DataBlock(page).find("[3,\"Player 001\",485,"
                                                    "-7.5,null,"));
  EXPECT_EQ(2u, Count(page, "<g class=\"mark "));
  EXPECT_EQ(std::string::npos, page.find("data-i=\"1\"><title>"));
  EXPECT_EQ(std::string::npos, Drawn(page).find("nan"));  // no NaN coordinate
}

// A player without an interval (too few resamples of the bootstrap): n/a
// in the table and the chart's title, null in the page's data.
TEST(HtmlReport, IntervalThatIsMissing) {
  CHtmlReportData data = Long(2);
  data.vRow[1].Row.Plus = data.vRow[1].Row.Minus = NAN;
  const std::string page = Page(data);
  // The table is written by the page's script, which shows a missing
  // distance as n/a (the browser test looks at it).
  EXPECT_NE(std::string::npos, page.find("(+n/a / -n/a)</title>"));
  EXPECT_NE(std::string::npos, DataBlock(page).find(",null,null,"));
  EXPECT_EQ(std::string::npos, Drawn(page).find("nan"));
}

TEST(HtmlReport, ChartOfOneValueOrHugeValues) {
  for (const double elo : {0.0, 1e17, 1e300}) {
    CHtmlReportData data = Long(2);
    for (CHtmlReportRow& r : data.vRow) {
      r.Row.Elo = elo;
      r.Row.Plus = r.Row.Minus = 0;
    }
    const std::string page = Page(data);
    EXPECT_EQ(2u, Count(page, "<g class=\"mark ")) << elo;
    EXPECT_EQ(std::string::npos, Drawn(page).find("nan")) << elo;
    EXPECT_GE(Count(page, "<line class=\"grid\""), 2u) << elo;
  }
}

TEST(HtmlReport, EmptyList) {
  const std::string page = Page(CHtmlReportData());
  EXPECT_EQ(std::string::npos, page.find("<svg"));
  EXPECT_NE(std::string::npos, DataBlock(page).find("\"players\":[\n],"));
  EXPECT_NE(std::string::npos, DataBlock(page).find("\"opponents\":[\n]}"));
}
