// The HTML report writer: names shown as written and never as markup, the
// data block safe inside its <script>, the chart's cap, groups and the
// heat map or its note.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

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
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"name\">" + escaped + "</td>"));
  EXPECT_EQ(0u, Count(page, "<b>"));
  // Only the page's own two script blocks open and close.
  EXPECT_EQ(2u, Count(page, "<script"));
  EXPECT_EQ(2u, Count(page, "</script>"));
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"name\">Evil &lt;/script&gt;&lt;script&gt;"));
  // The title is escaped in <title> and in the heading.
  EXPECT_NE(std::string::npos,
            page.find("<title>Report &lt;test&gt; &amp; fixture</title>"));
}

TEST(HtmlReport, DataBlockHoldsNoTagAndKeepsTheNames) {
  const std::string page = Page(OddNames());
  const std::string json =
      Element(page, "<script type=\"application/json\" id=\"report-data\">",
              "</script>");
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(std::string::npos, json.find('<'));
  EXPECT_NE(std::string::npos,
            json.find("\"name\":\"\\u003cb>\\\"Engine\\\" & co\\u003c/b>\""));
  EXPECT_NE(std::string::npos,
            json.find("\"name\":\"Evil \\u003c/script>\\u003cscript>"));
  EXPECT_NE(std::string::npos,
            json.find(std::string("\"name\":\"") + szLatin1NameUtf8 + "\""));
  EXPECT_NE(std::string::npos, json.find("\"elo\":33.25,\"diff\":-86.75"));
}

// Every column in the table's heading and in the data, in order; the data
// holds the rank as text and the numbers at full precision.
TEST(HtmlReport, ColumnsOfTheTableAndTheData) {
  const std::string page = Page(OddNames());
  EXPECT_NE(std::string::npos,
            page.find(
                "<thead><tr><th data-key=\"rank\">Rank</th><th "
                "data-key=\"name\">Name</th><th data-key=\"elo\">Elo</th>"
                "<th data-key=\"diff\">Diff</th><th data-key=\"plus\">+"
                "</th><th data-key=\"minus\">\xE2\x88\x92</th><th "
                "data-key=\"games\">Games</th><th data-key=\"score\">"
                "Score</th><th data-key=\"opponents\">Oppo.</th><th "
                "data-key=\"draws\">Draws</th><th data-key=\"wins\">Win"
                "</th><th data-key=\"won\">W</th><th data-key=\"lost\">L"
                "</th><th data-key=\"drawn\">D</th><th data-key=\"group\">"
                "Group</th></tr></thead>"));
  EXPECT_NE(std::string::npos,
            page.find("<tr data-i=\"0\"><td>1</td><td class=\"name\">Zeta 2"
                      "</td><td>150.50</td><td>0.00</td><td>41.00</td><td>39.00"
                      "</td><td>12</td><td>54.17%</td><td>-15.05</td><td>8.33%"
                      "</td><td>50.00%</td><td>6</td><td>5</td><td>1</td><td "
                      "class=\"group g1\">2</td></tr>"));
  EXPECT_NE(std::string::npos,
            page.find("{\"players\":[\n{\"rank\":\"1\",\"name\":\"Zeta 2\","
                      "\"elo\":150.5,\"diff\":0,\"plus\":41,\"minus\":39,"
                      "\"games\":12,\"score\":0.5416666666666666,\"opponents\":"
                      "-15.05,\"draws\":0.08333333333333333,\"wins\":0.5,"
                      "\"won\":6,\"lost\":5,\"drawn\":1,\"group\":2},\n"));
  EXPECT_NE(std::string::npos,
            page.find("\"drawn\":0,\"group\":1}\n]}</script>"));
}

TEST(HtmlReport, Latin1BytesBecomeUtf8) {
  const std::string page = Page(OddNames());
  EXPECT_EQ(Utf8FromBytes(page), page) << "the page is not valid UTF-8";
  EXPECT_NE(std::string::npos,
            page.find(std::string(">") + szLatin1NameUtf8 + "<"));
}

TEST(HtmlReport, OneRowAndOneChartMarkPerPlayerAndTheListInOrder) {
  const std::string page = Page(OddNames());
  EXPECT_EQ(6u, Count(page, "<tr data-i="));
  EXPECT_EQ(6u, Count(page, "<g class=\"mark "));
  EXPECT_LT(page.find("<tr data-i=\"0\"><td>1</td><td class=\"name\">Zeta 2"),
            page.find(
                "<tr data-i=\"5\"><td>6</td><td class=\"name\">Aurora 3.1"));
  EXPECT_NE(std::string::npos, page.find("<td>-86.75</td>"));
  EXPECT_NE(std::string::npos,
            page.find("<td>150.50</td><td>0.00</td><td>41.00</td><td>39.00</"
                      "td><td>12</td>"));
}

TEST(HtmlReport, ChartShowsTheFirstHundred) {
  const std::string page = Page(Long(130));
  EXPECT_EQ(130u, Count(page, "<tr data-i="));
  EXPECT_EQ(100u, Count(page, "<g class=\"mark "));
  EXPECT_NE(std::string::npos, page.find("the first 100 of 130 players"));
  EXPECT_NE(std::string::npos,
            page.find("data-i=\"99\"><title>100. Player 031"));
  EXPECT_EQ(std::string::npos, page.find("data-i=\"100\"><title>"));
}

TEST(HtmlReport, SeparateGroupsAreMarked) {
  const std::string twoGroups = Page(OddNames());
  EXPECT_NE(std::string::npos, twoGroups.find("into 2 separate groups"));
  EXPECT_NE(std::string::npos, twoGroups.find("<th data-key=\"group\">"));
  EXPECT_EQ(2u, Count(twoGroups, "<td class=\"group g1\">2</td>"));
  EXPECT_EQ(4u, Count(twoGroups, "<td class=\"group g0\">1</td>"));
  const std::string oneGroup = Page(Long(10));
  EXPECT_EQ(std::string::npos, oneGroup.find("separate groups"));
  EXPECT_EQ(std::string::npos, oneGroup.find("data-key=\"group\""));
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
  EXPECT_NE(std::string::npos, page.find("\"elo\":null"));
  EXPECT_NE(std::string::npos, page.find("\"plus\":null"));
  EXPECT_NE(std::string::npos, page.find("<td>nan</td>"));
  EXPECT_EQ(2u, Count(page, "<g class=\"mark "));
  EXPECT_EQ(std::string::npos, page.find("data-i=\"1\"><title>"));
  EXPECT_EQ(std::string::npos, page.find("nan\""));  // no NaN coordinate
}

// A player without an interval (too few resamples of the bootstrap): n/a
// in the table and the chart's title, null in the page's data.
TEST(HtmlReport, IntervalThatIsMissing) {
  CHtmlReportData data = Long(2);
  data.vRow[1].Row.Plus = data.vRow[1].Row.Minus = NAN;
  const std::string page = Page(data);
  EXPECT_EQ(2u, Count(page, "<td>n/a</td>"));
  EXPECT_NE(std::string::npos, page.find("(+n/a / -n/a)</title>"));
  EXPECT_NE(std::string::npos, page.find("\"plus\":null,\"minus\":null"));
  EXPECT_EQ(std::string::npos, page.find("nan"));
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
    EXPECT_EQ(std::string::npos, page.find("nan")) << elo;
    EXPECT_GE(Count(page, "<line class=\"grid\""), 2u) << elo;
  }
}

TEST(HtmlReport, EmptyList) {
  const std::string page = Page(CHtmlReportData());
  EXPECT_EQ(0u, Count(page, "<tr data-i="));
  EXPECT_EQ(std::string::npos, page.find("<svg"));
  EXPECT_NE(std::string::npos, page.find("{\"players\":[\n]}"));
}
