/*
 * Checks how games are written as PGN text and read back. The first tests call the string and tag
 * writers directly on a stream; the later ones run the pgn and readpgn commands through a Session,
 * whose result set holds player numbers and whose name list turns them into names. The round trip
 * passes the output of one Session through a temporary file into a second, empty one and compares
 * the two.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "results/CPGN.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "support/CommandOutput.h"

namespace {

// The text goes in through c_str(), so a NUL byte would end it early; the enclosing quotes are
// part of what comes back.
std::string Written(const std::string& text) {
  std::ostringstream out;
  WriteString(text.c_str(), out);
  return out.str();
}

// A backslash goes before a quote, a backslash, a CR and an LF, while tabs and bytes above 127
// pass unchanged. So a"b, three characters, comes out as six.
TEST(PGNWriteTest, StringsEscapeBackslashesQuotesAndLineBreaks) {
  struct Case {
    std::string text, written;
  };
  for (const Case& c : std::vector<Case>{
           {"", "\"\""},
           {"A", "\"A\""},
           {"a\"b", "\"a\\\"b\""},
           {"a\\b", "\"a\\\\b\""},
           {"\\\"\"\\", "\"\\\\\\\"\\\"\\\\\""},
           {"tab\tnew\nline\r", "\"tab\tnew\\\nline\\\r\""},
           {"A\r\r\nB", "\"A\\\r\\\r\\\nB\""},
           {"M\xC3\xBCller \xE9", "\"M\xC3\xBCller \xE9\""},
       })
    EXPECT_EQ(Written(c.text), c.written) << c.text;
}

TEST(PGNWriteTest, TagIsNameAndQuotedValue) {
  std::ostringstream out;
  CPGN::WriteTag(CPGN::TAG_Black, "O\"K", out);
  CPGN::WriteTag(CPGN::TAG_Result, CPGN::tszResult[1], out);
  EXPECT_EQ(out.str(), "[Black \"O\\\"K\"]\n[Result \"1/2-1/2\"]\n");
}

// cui works on rs and names by reference: tests change either one directly and the next command
// sees it. Members are built in declaration order, so cui stays after the two it is given.
struct Session {
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI cui{rs, names};

  // Command also expects return code 0, so a command that prints an error message must still
  // return 0 here.
  std::string Run(const std::string& command,
                  const std::string& parameters = "") {
    return Command(cui, command, parameters);
  }
};

// Result 2 is a win for White, 1 a draw and 0 a win for Black. A set without games writes nothing,
// and a name without games does not show up.
TEST(PGNCommandTest, PgnWritesThreeTagsAndTheResult) {
  Session s;
  EXPECT_EQ(s.Run("pgn"), "");
  s.names = {"A", "B", "unused"};
  s.rs.Append(0, 1, 2);
  s.rs.Append(1, 0, 1);
  s.rs.Append(0, 0, 0);
  EXPECT_EQ(s.Run("pgn"),
            "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n1-0\n\n"
            "[White \"B\"]\n[Black \"A\"]\n[Result \"1/2-1/2\"]\n1/2-1/2\n\n"
            "[White \"A\"]\n[Black \"A\"]\n[Result \"0-1\"]\n0-1\n\n");
}

class TempFile {
 public:
  explicit TempFile(const char* name)
      : path((std::filesystem::temp_directory_path() /
              (std::string("elorate_") + name + "_" +
               std::to_string(std::random_device()())))
                 .string()) {}
  ~TempFile() { std::remove(path.c_str()); }
  // Binary mode keeps CR and LF as given; the temporary stream closes at the end of the statement,
  // so the text is on disk before a command reads it.
  void Write(const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }
  const std::string path;
};

// The last name is 20 quotes, 20 backslashes, 22 CRs and one LF: 63 characters that all need a
// backslash, so 126 are written between the quotes.
TEST(PGNCommandTest, WrittenGamesReadBackUnchanged) {
  Session s;
  s.names = {"plain",
             "with \"quotes\"",
             "back\\slash\\",
             "",
             "UTF-8 M\xC3\xBCller",
             "Latin-1 M\xFCller",
             "  blanks  ",
             "tab\tand\nnewline",
             std::string(63, 'x'),
             "no games",
             "A\r\nB",
             "A\r\r\nB",
             "lone\rCR",
             "\n\nstarts and ends with line ends\r\n",
             std::string(20, '"') + std::string(20, '\\') +
                 std::string(22, '\r') + "\n"};
  const unsigned games[][3] = {{1, 2, 2},   {3, 4, 1},  {5, 6, 0}, {7, 8, 2},
                               {8, 0, 1},   {2, 1, 0},  {0, 0, 2}, {10, 11, 1},
                               {12, 13, 0}, {14, 10, 2}};
  for (const auto& g : games) s.rs.Append(g[0], g[1], g[2]);
  TempFile file("roundtrip.pgn");
  file.Write(s.Run("pgn"));

  Session back;
  EXPECT_EQ(back.Run("readpgn", file.path), "");
  // Players come in order of first appearance; the one without games is lost.
  const std::vector<unsigned> order = {1, 2, 3,  4,  5,  6,  7,
                                       8, 0, 10, 11, 12, 13, 14};
  // Stops here on a wrong count, since the loop below indexes both lists by order.
  ASSERT_EQ(back.names.size(), order.size());
  for (std::size_t i = 0; i < order.size(); i++)
    EXPECT_EQ(back.names[i], s.names[order[i]]);
  ASSERT_EQ(back.rs.GetGames(), s.rs.GetGames());
  // Games are compared by name because the numbers differ: "plain" is player 0 in s but 8 in back.
  for (unsigned i = 0; i < s.rs.GetGames(); i++) {
    EXPECT_EQ(back.names[back.rs.GetWhite(i)], s.names[s.rs.GetWhite(i)]) << i;
    EXPECT_EQ(back.names[back.rs.GetBlack(i)], s.names[s.rs.GetBlack(i)]) << i;
    EXPECT_EQ(back.rs.GetResult(i), s.rs.GetResult(i)) << i;
  }
  // And writing them again gives the same text.
  EXPECT_EQ(back.Run("pgn"), s.Run("pgn"));
}

TEST(PGNCommandTest, ReadpgnReportsAFileItCannotOpen) {
  Session s;
  s.names = {"A"};
  const std::string missing = "/nonexistent/dir/games.pgn";
  EXPECT_EQ(s.Run("readpgn", missing),
            "Error: could not open PGN file: " + missing + "\n");
  const std::string directory = std::filesystem::temp_directory_path().string();
  // A directory must give the same message as a missing file.
  EXPECT_EQ(s.Run("readpgn", directory),
            "Error: could not open PGN file: " + directory + "\n");
  EXPECT_EQ(s.Run("readpgn"), "Error: readpgn needs the name of a PGN file\n");
  EXPECT_EQ(s.names.size(), 1u);
  EXPECT_EQ(s.rs.GetGames(), 0u);
}

TEST(PGNCommandTest, ReadpgnReportsAReadError) {
  const std::string unreadable = "/proc/self/mem";  // opens, but reading fails
  if (!std::filesystem::exists(unreadable)) GTEST_SKIP() << "no " << unreadable;
  Session s;
  EXPECT_EQ(s.Run("readpgn", unreadable),
            "Error: could not read PGN file: " + unreadable + "\n");
  EXPECT_EQ(s.rs.GetGames(), 0u);
}

TEST(PGNCommandTest, ReadpgnTakesANameWithBlanksLeftBeforeARedirection) {
  TempFile file("blanks.pgn");
  file.Write("[White \"A\"][Black \"B\"][Result \"1-0\"] 1-0\n");
  Session s;
  EXPECT_EQ(s.Run("readpgn", file.path + " \t "), "");
  EXPECT_EQ(s.rs.GetGames(), 1u);
}

}  // namespace
