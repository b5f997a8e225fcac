/*
 * Checks how PGN text becomes games in a CResultSet and numbered player names, and which count
 * lines are printed on the way. Most tests build text with Game(), pass it to Loaded::Load(),
 * which runs a CPGNLex and EloDataFromFile over it, and compare the returned game string, the
 * names and the progress text with Summary(). The result set and the name list belong together,
 * since games hold only indexes into the names, and both grow over repeated loads. The last two
 * tests go a level lower, to CPGN::ReadSTR and CDate.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "results/CDate.h"
#include "results/CPGN.h"
#include "results/CPGNLex.h"
#include "results/CResultSet.h"
#include "results/CSTR.h"
#include "results/EloDataFromFile.h"

namespace {

// Keeps rs and names from one Load() to the next, so a second load adds to the first, while
// progress holds the output of the latest load alone.
struct Loaded {
  CResultSet rs;
  std::vector<std::string> names;
  std::string progress;

  // Loads the text, returns the games as "white-black:result ...".
  std::string Load(const std::string& text) {
    std::istringstream in(text);
    CPGNLex lex(in);
    std::ostringstream err;
    // Without a fifth argument the final summary goes to the same stream as the progress lines, so
    // progress holds both, in the order written.
    EloDataFromFile(lex, rs, names, err);
    progress = err.str();
    // Returns the games of earlier loads too, as Games() walks the whole result set.
    return Games();
  }

  std::string Games() const {
    std::string all;
    for (unsigned i = 0; i < rs.GetGames(); i++) {
      // Results are numbers from White's side: 2 for 1-0, 1 for a draw and 0 for 0-1.
      if (i) all += ' ';
      all += names[rs.GetWhite(i)] + "-" + names[rs.GetBlack(i)] + ":" +
             std::to_string(rs.GetResult(i));
    }
    return all;
  }
};

// The result goes into the tag only. The default moves carry no result marker, so such a game is
// ended by the next game's "[" or by the end of the input.
std::string Game(const std::string& white, const std::string& black,
                 const std::string& result,
                 const std::string& moves = "1. e4 e5") {
  return "[Event \"E\"]\n[White \"" + white + "\"]\n[Black \"" + black +
         "\"]\n[Result \"" + result + "\"]\n\n" + moves + "\n\n";
}

// Progress lines end in '\r' and the final summary in '\n'; otherwise the two have the same
// wording.
std::string Summary(unsigned loaded, unsigned ignored, char end = '\n') {
  return std::to_string(loaded) + " game(s) loaded, " +
         std::to_string(ignored) + " game(s) with unknown result ignored." +
         end;
}

TEST(PGNReadTest, UnknownResultsAreCountedAndSkipped) {
  Loaded l;
  EXPECT_EQ(l.Load(Game("A", "B", "1-0", "1. e4 1-0") +
                   Game("C", "D", "*", "*") +
                   Game("B", "A", "1/2-1/2", "1/2-1/2")),
            "A-B:2 B-A:1");
  // No '\r' line here: the ignored game comes when one game is already loaded, and 1 is not a
  // multiple of 1000.
  EXPECT_EQ(l.progress, Summary(2, 1));
  // The players of an ignored game are not added.
  EXPECT_EQ(l.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(l.rs.GetPlayers(), 2u);
}

TEST(PGNReadTest, OnlyTheResultTagCounts) {
  Loaded l;
  const std::string noResultTag =
      "[White \"A\"]\n[Black \"B\"]\n\n1. e4 1-0\n\n";
  // Of the five records, the second and the fifth load, each with its tag's result against a
  // different marker in the movetext. No Result tag, a value with extra text and an unquoted value
  // are all ignored.
  EXPECT_EQ(
      l.Load(noResultTag + Game("A", "B", "1-0", "1. e4 0-1") +
             Game("A", "B", "1-0 (time)", "1-0") +
             "[White \"A\"][Black \"B\"][Result 1-0] 1-0\n" +  // unquoted value
             "[White \"A\"][Black \"B\"][Result \"0-1\"] 1-0\n"),
      "A-B:2 A-B:0");
  // Only the first ignored game is met with 0 games loaded, so one '\r' line precedes the summary.
  EXPECT_EQ(l.progress, Summary(0, 1, '\r') + Summary(2, 3));
}

// Progress lines (every 1000 games, and after an ignored first game) go
// to the progress stream, the summary alone to the summary stream.
TEST(PGNReadTest, ProgressAndSummaryCanGoApart) {
  std::string text = Game("C", "D", "*", "*");
  for (int i = 0; i < 1000; i++) text += Game("A", "B", "1-0", "1-0");
  std::istringstream in(text);
  CPGNLex lex(in);
  CResultSet rs;
  std::vector<std::string> names;
  std::ostringstream progress, summary;
  EloDataFromFile(lex, rs, names, progress, summary);
  // The ignored game prints a line at 0 loaded, then the 1000th loaded game prints the second,
  // which still carries the ignored count of 1.
  EXPECT_EQ(progress.str(), Summary(0, 1, '\r') + Summary(1000, 1, '\r'));
  EXPECT_EQ(summary.str(), Summary(1000, 1));
}

TEST(PGNReadTest, NamesAreCutTo63Bytes) {
  Loaded l;
  const std::string long70(70, 'n');
  // Differs from long70 only after byte 63, so once cut both are the same player.
  const std::string other70 = std::string(63, 'n') + "xxxxxxx";
  l.Load(Game(long70, "B", "1-0") + Game("B", other70, "0-1"));
  EXPECT_EQ(l.names, (std::vector<std::string>{std::string(63, 'n'), "B"}));
  // 66 is the 63 bytes of the cut name plus the three of "-B:".
  EXPECT_EQ(l.Games().substr(0, 66), std::string(63, 'n') + "-B:");
  EXPECT_EQ(l.rs.GetBlack(1), 0u);
}

TEST(PGNReadTest, ExistingNamesKeepTheirNumbers) {
  Loaded l;
  l.names = {"B", "Z", "B", "A"};  // B twice: its highest number is used
  l.Load(Game("A", "C", "1-0") + Game("B", "D", "0-1") +
         Game("C", "Z", "1/2-1/2"));
  // New names are appended in order of appearance: C gets 4 and D gets 5, after the four names
  // already there.
  EXPECT_EQ(l.names, (std::vector<std::string>{"B", "Z", "B", "A", "C", "D"}));
  EXPECT_EQ(l.rs.GetWhite(0), 3u);
  EXPECT_EQ(l.rs.GetBlack(0), 4u);
  EXPECT_EQ(l.rs.GetWhite(1), 2u);
  EXPECT_EQ(l.rs.GetBlack(1), 5u);
  EXPECT_EQ(l.rs.GetWhite(2), 4u);
  EXPECT_EQ(l.rs.GetBlack(2), 1u);
  // Six, although number 0, the first B, plays in none of the games.
  EXPECT_EQ(l.rs.GetPlayers(), 6u);
}

TEST(PGNReadTest, ReadingTwiceAddsTheGamesTwice) {
  Loaded l;
  const std::string file = Game("A", "B", "1-0") + Game("C", "A", "0-1");
  l.Load(file);
  EXPECT_EQ(l.Load(file), "A-B:2 C-A:0 A-B:2 C-A:0");
  EXPECT_EQ(l.names.size(), 3u);
  EXPECT_EQ(l.progress, Summary(4, 0));  // the total, earlier games included
}

TEST(PGNReadTest, MissingNameTagsGiveAnEmptyName) {
  Loaded l;
  // The first record has no White and the second no Black. Both get the empty name, which is one
  // player, number 0.
  EXPECT_EQ(l.Load("[Black \"B\"]\n[Result \"1-0\"]\n1-0\n[White \"B\"][Result "
                   "\"0-1\"]"),
            "-B:2 B-:0");
  EXPECT_EQ(l.names, (std::vector<std::string>{"", "B"}));
}

TEST(PGNReadTest, TagsAfterTheRosterAreSkippedWithTheMovetext) {
  Loaded l;
  const std::string roster =
      "[Event \"E\"]\n[Site \"S\"]\n[Date \"2016.11.11\"]\n[Round \"1\"]\n"
      "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n";
  // These tags come after the seventh roster tag. Each "[" directly follows a "]", and neither
  // Site nor Round is a tag that opens a new record there, so A-B runs on to its marker.
  const std::string extra =
      "[WhiteElo \"3228\"]\n[Site \"Not S\"]\n[Round \"2\"]\n[FEN \"x\"]\n\n";
  EXPECT_EQ(l.Load(roster + extra + "1. e4 {c} 1-0\n\n" +
                   Game("C", "D", "0-1")),
            "A-B:2 C-D:0");
  EXPECT_EQ(l.progress, Summary(2, 0));
  // Before the roster is complete, other tags (and a repeated Site, Date or
  // Round, which counts) stay in the tag section.
  Loaded m;
  // SetUp, FEN and ECO do not count. Site twice, Date, Round, White, Black and Result make seven,
  // so Result is just in time to be read as a tag.
  EXPECT_EQ(
      m.Load("[SetUp \"1\"][FEN \"8/8\"][ECO \"B96\"][Site \"X\"][Site \"Y\"]"
             "[Date \"?\"][Round \"1\"][White \"A\"]"
             "[Black \"B\"][Result \"0-1\"]\n1. e4 0-1\n"),
      "A-B:0");
  // The seventh roster tag (a repeated Site) ends the section: Black and
  // Result are movetext, so the game has an unknown result.
  Loaded n;
  // White and six Site tags make seven. The Black that follows starts no new record, because this
  // one holds no Black yet.
  EXPECT_EQ(n.Load(
                "[White \"A\"][Site \"S\"][Site \"S\"][Site \"S\"][Site \"S\"]"
                "[Site \"S\"][Site \"S\"][Black \"B\"][Result \"1-0\"] 1-0\n"),
            "");
  EXPECT_EQ(n.progress, Summary(0, 1, '\r') + Summary(0, 1));
}

// A second Event, White, Black or Result tag, in the tag section or in the
// movetext right after a "]", plainly begins the next game: the record read
// so far ends there and is counted by its own Result tag.
TEST(PGNReadTest, ARepeatedRosterTagStartsTheNextRecord) {
  // Six tags without a Result; each case adds its own as the seventh, which completes the roster.
  const std::string roster7 =
      "[Event \"E\"]\n[Site \"S\"]\n[Date \"2016.11.11\"]\n[Round \"1\"]\n"
      "[White \"A\"]\n[Black \"B\"]\n";
  struct Case {
    const char* what;
    std::string text;
    std::string games;
    unsigned ignored;
  };
  // In the fourth case Event "F", Black "X" and White "F" each open a record, so the third game
  // has its Black before its White. In the sixth, White "C" comes directly after a stray "]" and
  // A-B already has a White, so C-D starts there and takes the remaining moves as its own.
  for (const Case& c : std::vector<Case>{
           {"tags only, four roster tags, then a game",
            "[Event \"E\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \"?\"]\n\n" +
                Game("C", "D", "0-1", "1. e4 0-1"),
            "C-D:0", 1},
           {"tags only with all seven roster tags, then a game with an extra "
            "tag",
            roster7 + "[Result \"*\"]\n\n" + roster7 +
                "[Result \"0-1\"]\n[ECO \"B96\"]\n\n1. e4 e5 0-1\n",
            "A-B:0", 1},
           {"a forfeit of tags only is a complete game",
            roster7 + "[Result \"1-0\"]\n" + Game("C", "D", "1/2-1/2"),
            "A-B:2 C-D:1", 0},
           {"each of the four tags, repeated in the tag section",
            "[White \"A\"][Black \"B\"][Result \"1-0\"][Event \"E\"][Event "
            "\"F\"]"
            "[White \"C\"][Black \"D\"][Result \"0-1\"][Black \"X\"]"
            "[White \"E\"][Result \"1-0\"][White \"F\"][Black \"G\"][Result "
            "\"0-1\"]",
            "A-B:2 C-D:0 E-X:2 F-G:0", 0},
           {"a tag that only follows a roster tag stays in the record",
            "[White \"A\"][Site \"S\"][Black \"B\"][Site \"T\"][Result "
            "\"1-0\"] 1-0",
            "A-B:2", 0},
           {"in the movetext only right after a bracket",
            roster7 +
                "[Result \"1-0\"][ECO \"A\"]\n1. e4 ][White \"C\"][Black \"D\"]"
                "[Result \"0-1\"] e5 1-0\n",
            "A-B:2 C-D:0", 0},
           {"a String after the bracket is no tag name",
            roster7 +
                "[Result \"1-0\"][ECO \"A\"][\"White\" \"C\"] 1. e4 1-0\n",
            "A-B:2", 0},
       }) {
    SCOPED_TRACE(c.what);
    Loaded l;
    EXPECT_EQ(l.Load(c.text), c.games);
    // Drops the progress lines, which end in '\r', and leaves the summary. Without a '\r', rfind
    // gives npos, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(l.progress.substr(l.progress.rfind('\r') + 1),
              Summary(unsigned(l.rs.GetGames()), c.ignored));
  }
}

TEST(PGNReadTest, AMovetextBracketStartsTheNextGame) {
  Loaded l;
  // No result marker: the next game's "[" ends the movetext. A "[" in a
  // comment is part of the comment.
  EXPECT_EQ(
      l.Load(
          "[White \"A\"][Black \"B\"][Result \"1-0\"]\n1. e4 {a [b] c} e5\n" +
          Game("C", "D", "0-1")),
      "A-B:2 C-D:0");
  // A "[" after a move opens a game of its own, here one without a result.
  Loaded m;
  EXPECT_EQ(m.Load("[White \"A\"][Black \"B\"][Result \"1-0\"]\n1. e4 [x] "
                   "[White \"C\"] e5\n" +
                   Game("C", "D", "0-1")),
            "A-B:2 C-D:0");
  // The ignored game is the one opened by "[x]", which has White "C" but no Result and ends at the
  // next game's "[".
  EXPECT_EQ(m.progress, Summary(2, 1));
  // Inside the movetext a "[" that directly follows a "]" starts nothing
  // (unless a tag the record holds follows it).
  Loaded n;
  EXPECT_EQ(n.Load("[White \"A\"][Black \"B\"][Result \"1-0\"]\n1. e4 ][Site "
                   "\"Z\"] e5 1-0\n" +
                   Game("C", "D", "0-1")),
            "A-B:2 C-D:0");
  // The count decides here: had the Site tag opened a record, that record would have been ignored
  // for lack of a Result and the games above would look the same.
  EXPECT_EQ(n.progress, Summary(2, 0));
}

TEST(PGNReadTest, AGameCutByTheEndOfInput) {
  const std::string head = "[White \"A\"]\n[Black \"B\"]\n";
  struct Case {
    std::string tail;
    std::string games;
    unsigned ignored;
  };
  // The Result tag counts only once its "]" has been read; after that, a cut in the moves or in a
  // comment loses nothing.
  for (const Case& c : std::vector<Case>{
           {"[Result \"1-0\"]\n1. e4 e5 2. Nf3", "A-B:2", 0},
           {"[Result \"1-0\"]", "A-B:2", 0},
           {"[Result \"1-0\"", "", 1},
           {"[Result \"1-0", "", 1},
           {"[Result", "", 1},
           {"[", "", 1},
           {"[Result \"1-0\"]\n1. e4 {cut comment", "A-B:2", 0},
       }) {
    Loaded l;
    EXPECT_EQ(l.Load(Game("C", "D", "0-1") + head + c.tail),
              "C-D:0" + (c.games.empty() ? "" : " " + c.games))
        << c.tail;
    // C-D is loaded first, so an ignored game never meets a count of 0 and the summary is the only
    // line.
    EXPECT_EQ(l.progress, Summary(c.games.empty() ? 1 : 2, c.ignored))
        << c.tail;
  }
}

TEST(PGNReadTest, ProgressAtEveryThousandGames) {
  std::string file;
  for (int i = 0; i < 2500; i++)
    file += Game("A" + std::to_string(i % 7), "B", "1-0");
  Loaded l;
  l.Load(file);
  EXPECT_EQ(l.rs.GetGames(), 2500u);
  // 2500 is not a multiple of 1000, so the last 500 games show only in the summary.
  EXPECT_EQ(l.progress,
            Summary(1000, 0, '\r') + Summary(2000, 0, '\r') + Summary(2500, 0));
  // While the count stays at a multiple of 1000, every ignored game shows.
  Loaded empty;
  empty.Load("");
  EXPECT_EQ(empty.progress, Summary(0, 0));
  Loaded unknown;
  unknown.Load(Game("A", "B", "*") + Game("A", "B", "1-0") +
               Game("A", "B", "*"));
  // The first "*" game is met at 0 loaded and prints a line; the second is met at 1 and does not.
  EXPECT_EQ(unknown.progress, Summary(0, 1, '\r') + Summary(1, 2));
}

// What real files hold: a byte-order mark, CR LF line ends, escape lines,
// nested variations, glyphs, very long comments, binary garbage, and a
// last game without its final newline.
TEST(PGNReadTest, MessyFileLoadsEveryGame) {
  const std::string longComment(5000, 'c');
  // The fake tags sit in a brace comment, on a "%" line and after a ";", and must not be read as
  // tags. Otherwise a record would start early or the second game's 0-1 would change.
  std::string file =
      "\xEF\xBB\xBF[Event \"Caf\xC3\xA9 Open\"]\r\n"
      "[White \"M\xC3\xBCller, J\xC3\xBCrgen\"]\r\n[Black \"Ol\xE9 "
      "Latin-1\"]\r\n"
      "[Result \"1-0\"]\r\n\r\n"
      "1. e4 $1 e5!? (1... c5 (1... e6 2. d4) 2. Nf3?? {[%eval 0.3]}) 2. Nf3 "
      "{" +
      longComment +
      " [Event \"fake\"] } 1-0\r\n\r\n"
      "%escape line [White \"fake\"]\r\n"
      "[Event \"binary\"]\n[White \"B\\\"q\\\\\"]\n[Black \"C\"]\n[Result "
      "\"0-1\"]\n"
      "1. d4 \x01\x02\xff\xfe\x80 Nf6 ; comment [Result \"1-0\"]\n0-1\n\n"
      "[White \"M\xC3\xBCller, J\xC3\xBCrgen\"][Black \"C\"][Result "
      "\"1/2-1/2\"] 1. c4 1/2-1/2";
  Loaded l;
  l.Load(file);
  // Name bytes come back unchanged whatever their encoding; only the backslash escapes for the
  // quote and the backslash are resolved.
  EXPECT_EQ(l.names,
            (std::vector<std::string>{"M\xC3\xBCller, J\xC3\xBCrgen",
                                      "Ol\xE9 Latin-1", "B\"q\\", "C"}));
  EXPECT_EQ(l.Games(), l.names[0] + "-" + l.names[1] + ":2 " + l.names[2] +
                           "-C:0 " + l.names[0] + "-C:1");
  EXPECT_EQ(l.progress, Summary(3, 0));
}

TEST(PGNReadTest, GarbageNeitherCrashesNorHangs) {
  std::string garbage;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned overflow
  // wraps by definition, and the shift takes the high bits, which vary better than the low ones in
  // such a generator.
  unsigned state = 12345;
  for (int i = 0; i < 200000; i++) {
    state = state * 1103515245u + 12345u;
    garbage += char(state >> 24);
  }
  Loaded l;
  // Whether the game in the middle is found is left open, since the garbage before it may swallow
  // it. Only what must hold for any input is checked: known results and player numbers within the
  // names.
  l.Load(garbage + Game("A", "B", "1-0") + garbage);
  for (unsigned i = 0; i < l.rs.GetGames(); i++) {
    EXPECT_LE(l.rs.GetResult(i), 2u);
    EXPECT_LT(l.rs.GetWhite(i), l.names.size());
    EXPECT_LT(l.rs.GetBlack(i), l.names.size());
  }
  EXPECT_LE(l.rs.GetPlayers(), l.names.size());
}

TEST(PGNReadTest, ReadSTRFillsTheRoster) {
  std::istringstream in("[Event \"" + std::string(80, 'e') +
                        "\"][Site \"S\"][Date \"2016.11.09\"]"
                        "[Round \"" +
                        std::string(40, 'r') +
                        "\"][White \"W\"][Black \"B\"]"
                        "[Result \"1/2-1/2\"] 1. e4");
  CPGNLex lex(in);
  CSTR str;
  // Asserted, because the checks below mean nothing if no roster was read.
  ASSERT_TRUE(CPGN::ReadSTR(str, lex));
  EXPECT_EQ(std::string(str.GetEvent()), std::string(63, 'e'));
  EXPECT_STREQ(str.GetSite(), "S");
  EXPECT_EQ(str.GetDate().GetYear(), 2016);
  EXPECT_EQ(str.GetDate().GetMonth(), 11);
  EXPECT_EQ(str.GetDate().GetDay(), 9);
  // The round is cut to 31 bytes, shorter than the 63 of the event.
  EXPECT_EQ(std::string(str.GetRound()), std::string(31, 'r'));
  EXPECT_STREQ(str.GetWhite(), "W");
  EXPECT_STREQ(str.GetBlack(), "B");
  EXPECT_EQ(str.GetResult(), 1);
  EXPECT_EQ(lex.GetToken(),
            CPGNLex::TOK_Integer);  // the movetext's first token
  // The moves left after that token hold no tag, so there is no further roster to read.
  EXPECT_FALSE(CPGN::ReadSTR(str, lex));
  // 3 stands for no known result, outside the 0 to 2 of loaded games.
  EXPECT_EQ(str.GetResult(), 3);  // reset before looking
  EXPECT_STREQ(str.GetWhite(), "");
}

TEST(PGNReadTest, DatesAreReadByPosition) {
  struct Case {
    const char* text;
    int year, month, day;
  };
  // The year is read from index 0, the month from 5 and the day from 8, whatever stands between.
  // In "20161109" index 5 gives "10" and index 8 is past the end, so the day is 0. In
  // "1.2.3.4.5.6" index 5 is a dot, giving month 0, and index 8 is the 5.
  for (const Case& c : std::vector<Case>{{"2016.11.09", 2016, 11, 9},
                                         {"????.??.??", 0, 0, 0},
                                         {"1999.??.??", 1999, 0, 0},
                                         {"2016", 2016, 0, 0},
                                         {"2016.1", 2016, 1, 0},
                                         {"2016.1.2", 2016, 1, 0},
                                         {"20161109", 2016, 10, 0},
                                         {"1.2.3.4.5.6", 1, 0, 5},
                                         {"", 0, 0, 0}}) {
    SCOPED_TRACE(c.text);
    CDate d(c.text);
    EXPECT_EQ(d.GetYear(), c.year) << c.text;
    EXPECT_EQ(d.GetMonth(), c.month) << c.text;
    EXPECT_EQ(d.GetDay(), c.day) << c.text;
  }
  // The date depends on the clock, so only bounds can be checked.
  CDate today = CDate::Today();
  EXPECT_GE(today.GetYear(), 2024);
  EXPECT_GE(today.GetMonth(), 1);
  EXPECT_LE(today.GetDay(), 31);
}

}  // namespace
