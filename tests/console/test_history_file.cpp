/*
 * Checks how the command history is encoded, appended to, trimmed and protected on disk. Each
 * fixture test gets its own temporary folder, and TearDown removes it. The tests load a
 * CHistoryFile first and add lines afterwards, then compare the raw bytes and the file status with
 * what is expected. Several objects on one name stand for sessions running side by side.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/CHistoryFile.h"
#include "console/CLineEditor.h"

namespace {

class HistoryFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The skip returns from here with dir still empty, which is how TearDown knows there is
    // nothing to remove.
    if (!CLineEditor::IsAvailable()) GTEST_SKIP() << "built without libedit";
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/history_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    name = dir + "/.elorate_history";
  }
  void TearDown() override {
    if (dir.empty()) return;
    // Gives back permissions a test may have taken away; rm runs only if that succeeds.
    std::string command = "chmod -R u+rw '" + dir + "' && rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
  }

  // A file that cannot be opened reads as "", the same as an empty one.
  std::string Read() const {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream s;
    s << file.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next step.
  void Write(const std::string& text) const {
    std::ofstream(name, std::ios::binary) << text;
  }
  struct stat Stat() const {
    struct stat st = {};
    EXPECT_EQ(0, stat(name.c_str(), &st));
    return st;
  }

  std::string dir, name;
};

// The escapes are three octal digits: a space is 32, so \040, and a backslash is 92, so \134. The
// bytes of a UTF-8 letter pass unchanged.
TEST(HistoryEncodingTest, WritesBlanksControlsAndBackslashesInOctal) {
  EXPECT_EQ("echo\\040a\\011b", CHistoryFile::Encode("echo a\tb"));
  EXPECT_EQ("a\\134b\\012\\177\\001", CHistoryFile::Encode("a\\b\n\x7f\x01"));
  EXPECT_EQ("caf\xc3\xa9;x>y", CHistoryFile::Encode("caf\xc3\xa9;x>y"));
}

// A missing file is made private at the first line; two sessions on the
// same file both keep their lines, in the order typed.
TEST_F(HistoryFileTest, SessionsSideBySideAppendTheirLines) {
  std::ostringstream warnings;
  CHistoryFile first(name), second(name);
  first.Load(warnings);
  first.Add("echo one");
  second.Load(warnings);
  second.Add("echo two");
  // first has not loaded "echo two", yet that line must survive: adding appends and does not
  // rewrite from memory.
  first.Add("echo three");
  EXPECT_EQ("", warnings.str());
  EXPECT_EQ("_HiStOrY_V2_\necho\\040one\necho\\040two\necho\\040three\n",
            Read());
  EXPECT_EQ(0600u, Stat().st_mode & 07777);

  CHistoryFile third(name);
  third.Load(warnings);
  third.Add("x");
  EXPECT_TRUE(third.Saves());
  EXPECT_EQ("_HiStOrY_V2_\necho\\040one\necho\\040two\necho\\040three\nx\n",
            Read());
}

TEST_F(HistoryFileTest, AnEmptyFileIsFine) {
  Write("");
  std::ostringstream warnings;
  CHistoryFile history(name);
  history.Load(warnings);
  history.Add("ratings");
  EXPECT_EQ("", warnings.str());
  EXPECT_EQ("_HiStOrY_V2_\nratings\n", Read());
}

// A file that cannot be loaded is never written, and said so once.
TEST_F(HistoryFileTest, AFileThatCannotBeLoadedIsLeftAlone) {
  std::string lines;
  for (int i = 0; i < 40; i++) lines += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* description;
    std::string contents;
    mode_t mode;
  };
  // The explicit length 5 keeps the zero bytes, where a plain C string would end. The last case
  // has a good header, so only its mode can cause the refusal.
  const Case tCase[] = {
      {"plain lines", lines, 0600},
      {"binary", std::string("\x1f\x8b\x08\0\0", 5) + lines, 0600},
      {"first line alone, cut short", "_HiStOrY_V", 0600},
      {"no read permission", "_HiStOrY_V2_\nls\n", 0200},
  };
  for (const Case& c : tCase) {
    SCOPED_TRACE(c.description);
    if (c.mode == 0200 && geteuid() == 0) continue;  // root reads anyway
    Write(c.contents);
    chmod(name.c_str(), c.mode);
    std::ostringstream warnings;
    CHistoryFile history(name);
    history.Load(warnings);
    history.Add("echo a");
    history.Add("echo b");
    EXPECT_FALSE(history.Saves());
    EXPECT_EQ("Warning: cannot read the history file " + name +
                  "; history is kept for this session only\n",
              warnings.str());
    // Without this, Read could not open the write-only file and would return "".
    chmod(name.c_str(), 0600);
    EXPECT_EQ(c.contents, Read());
  }
}

TEST_F(HistoryFileTest, AFolderIsNoHistoryFile) {
  ASSERT_EQ(0, mkdir(name.c_str(), 0700));
  std::ostringstream warnings;
  CHistoryFile history(name);
  history.Load(warnings);
  history.Add("echo a");
  EXPECT_FALSE(history.Saves());
  EXPECT_NE("", warnings.str());
}

// Past twice the lines kept the file is cut to the last ones: a new file
// (renamed into place), still private.
TEST_F(HistoryFileTest, ALongFileIsCutToTheLastLines) {
  const int kept = CHistoryFile::LinesKept;
  std::string text = "_HiStOrY_V2_\n";
  // With 100 lines kept, 199 old lines are written. The first addition makes 200, the second 201,
  // and the cut leaves old 101 to 198 plus the two new lines: 100 again.
  for (int i = 0; i < 2 * kept - 1; i++)
    text += "old\\040" + std::to_string(i) + "\n";
  Write(text);
  chmod(name.c_str(), 0600);
  std::ostringstream warnings;
  CHistoryFile history(name);
  history.Load(warnings);
  history.Add("new 1");  // twice the lines kept: not cut yet
  EXPECT_EQ(text + "new\\0401\n", Read());
  ino_t inode = Stat().st_ino;
  history.Add("new 2");
  std::string expected = "_HiStOrY_V2_\n";
  for (int i = kept + 1; i < 2 * kept - 1; i++)
    expected += "old\\040" + std::to_string(i) + "\n";
  expected += "new\\0401\nnew\\0402\n";
  EXPECT_EQ(expected, Read());
  // The old file still holds its inode while its replacement is written, so a rename must show a
  // different number.
  EXPECT_NE(inode, Stat().st_ino);
  EXPECT_EQ(0600u, Stat().st_mode & 07777);
  EXPECT_EQ("", warnings.str());
}

}  // namespace
