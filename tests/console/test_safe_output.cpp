/*
 * Checks CSafeOutputFile on real files: what the target holds after a flush, after Commit and
 * after Abandon, and what is left on disk. The fixture gives each test a scratch folder and
 * helpers that take names relative to it. A table runs one open, write and finish sequence over
 * many kinds of target, and the tests after it take up single matters such as large outputs,
 * ownership, devices and redirected standard output. Cases that need a signal, a lower limit or
 * another user run in a forked child and report through its exit status.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "console/CSafeOutputFile.h"

namespace {

// In the table a null text means that no such file may exist; Expected turns it into the same
// "<absent>" that Read returns.
const char* const Absent = nullptr;

// A fresh folder for each test, removed afterwards.
class SafeOutputTest : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array, and it creates the
    // folder with mode 0700.
    char tmpl[] = "/tmp/safe_output_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    chmod(dir.c_str(), 0755);  // other users reach it in the tests that switch
  }
  void TearDown() override {
    // Write permission comes back first because one test leaves a folder at 0555, from which rm
    // could not remove entries unless run as root.
    std::string command = "chmod -R u+w '" + dir + "' && rm -rf '" + dir + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // The stream is a temporary that ends with the statement, so the text is on disk and the file
  // closed on return.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // The contents of a file, or "<absent>".
  std::string Read(const std::string& name) const {
    // Opening follows symbolic links, so a link reads as the file it names and a dangling one as
    // "<absent>"; an empty file gives "" instead.
    std::ifstream file(Path(name), std::ios::binary);
    if (!file.is_open()) return "<absent>";
    std::ostringstream s;
    s << file.rdbuf();
    return s.str();
  }

  // A folder that cannot be opened gives the empty set, just as an empty one does. Links are
  // listed by their own names, dangling or not.
  std::set<std::string> Entries(const std::string& sub = "") const {
    std::set<std::string> names;
    DIR* d = opendir(sub.empty() ? dir.c_str() : Path(sub).c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.insert(e->d_name);
    closedir(d);
    return names;
  }

  struct stat Stat(const std::string& name) const {
    // lstat describes a link itself, which the S_ISLNK check needs. After a failure the caller
    // gets a zeroed struct and the test is marked failed.
    struct stat st = {};
    EXPECT_EQ(0, lstat(Path(name).c_str(), &st)) << name;
    return st;
  }

  std::string dir;
};

std::string Expected(const char* text) { return text ? text : "<absent>"; }

// "sub/new.txt" gives "sub"; "new.txt" gives "", which Entries takes as the test folder itself.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is returned.
  return name.substr(name.rfind('/') + 1);
}

// One row is run twice, once ending in Commit and once in Abandon. All names are relative to the
// test folder. target and watched differ where the output goes through a link or a second hard
// link.
struct TargetCase {
  const char* description;
  std::function<void(SafeOutputTest&)> prepare;
  const char* target;  // the name opened
  CSafeOutputFile::Mode mode;
  // What WritesInPlace must answer after Open: true where the existing file itself is changed,
  // false where another file takes its place at commit.
  bool inPlace;
  const char* watched;     // the file whose contents are checked
  const char* afterFlush;  // after "new\n" is written and flushed
  const char* afterCommit;
  const char* afterAbandon;  // "new\n" written, not flushed, then abandoned
  const char* symlink;       // a name that must still be a symbolic link
};

const auto Truncate = CSafeOutputFile::Mode::Truncate;
const auto Append = CSafeOutputFile::Mode::Append;

const TargetCase tTargetCase[] = {
    {"new file", [](SafeOutputTest&) {}, "new.txt", Truncate, false, "new.txt",
     Absent, "new\n", Absent, nullptr},
    {"new file in a subfolder",
     [](SafeOutputTest& t) { mkdir(t.Path("sub").c_str(), 0755); },
     "sub/new.txt", Truncate, false, "sub/new.txt", Absent, "new\n", Absent,
     nullptr},
    {"existing file keeps its contents until commit",
     [](SafeOutputTest& t) { t.Write("old.txt", "old\n"); }, "old.txt",
     Truncate, false, "old.txt", "old\n", "new\n", "old\n", nullptr},
    {"longer existing file is replaced whole",
     [](SafeOutputTest& t) { t.Write("old.txt", "old and longer\n"); },
     "old.txt", Truncate, false, "old.txt", "old and longer\n", "new\n",
     "old and longer\n", nullptr},
    {"file with two hard links is written in place at commit",
     [](SafeOutputTest& t) {
       t.Write("a.txt", "old and longer\n");
       // b.txt is watched while a.txt is opened: a new file renamed onto a.txt would leave the old
       // text under b.txt. The old 15 bytes also have to shrink to the 4 of "new\n".
       link(t.Path("a.txt").c_str(), t.Path("b.txt").c_str());
     },
     "a.txt", Truncate, true, "b.txt", "old and longer\n", "new\n",
     "old and longer\n", nullptr},
    {"symbolic link: the real file is replaced, the link kept",
     [](SafeOutputTest& t) {
       mkdir(t.Path("real").c_str(), 0755);
       t.Write("real/file.txt", "old\n");
       symlink("real/file.txt", t.Path("link.txt").c_str());
     },
     "link.txt", Truncate, false, "real/file.txt", "old\n", "new\n", "old\n",
     "link.txt"},
    {"dangling links: the file they name appears at commit",
     [](SafeOutputTest& t) {
       mkdir(t.Path("real").c_str(), 0755);
       mkdir(t.Path("sub").c_str(), 0755);
       symlink("sub/link2.txt", t.Path("link.txt").c_str());
       // A relative link is resolved from the folder it lies in, so this one leads from sub to
       // real/file.txt. Resolved from the test folder, it would point outside it.
       symlink("../real/file.txt", t.Path("sub/link2.txt").c_str());
     },
     "link.txt", Truncate, false, "real/file.txt", Absent, "new\n", Absent,
     "sub/link2.txt"},
    {"append to an existing file at commit",
     [](SafeOutputTest& t) { t.Write("log.txt", "old\n"); }, "log.txt", Append,
     true, "log.txt", "old\n", "old\nnew\n", "old\n", nullptr},
    {"append to a file not there yet: it appears at commit",
     [](SafeOutputTest&) {}, "log.txt", Append, false, "log.txt", Absent,
     "new\n", Absent, nullptr},
    {"append through a dangling link: the file appears at commit",
     [](SafeOutputTest& t) {
       mkdir(t.Path("real").c_str(), 0755);
       symlink("real/log.txt", t.Path("link.txt").c_str());
     },
     "link.txt", Append, false, "real/log.txt", Absent, "new\n", Absent,
     "link.txt"},
};

TEST_F(SafeOutputTest, CommitAndAbandonOnEachKindOfTarget) {
  for (const TargetCase& c : tTargetCase) {
    SCOPED_TRACE(c.description);
    for (bool commit : {true, false}) {
      SCOPED_TRACE(commit ? "commit" : "abandon");
      // gtest has already called SetUp once and will call TearDown after the last pass, so this
      // pair swaps the used folder for an empty one in between.
      TearDown();
      SetUp();
      c.prepare(*this);
      // The folders of the name and of the real file hold nothing more
      // afterwards than before, apart from the file itself.
      const std::string folders[] = {FolderOf(c.target), FolderOf(c.watched)};
      // Taken after prepare and before Open, so a temporary file left in either folder shows up as
      // an extra name.
      std::set<std::string> before[2] = {Entries(folders[0]),
                                         Entries(folders[1])};
      std::string target = Path(c.target);
      {
        // The inner block ends the object's life before the folders are listed, so its destructor
        // has had its chance to clean up.
        CSafeOutputFile file;
        ASSERT_TRUE(file.Open(target, c.mode));
        EXPECT_EQ(c.inPlace, file.WritesInPlace());
        file.Stream() << "new\n";
        if (commit) {
          // After the flush the text has left the stream's buffer, yet the target must still show
          // its former contents.
          file.Stream().flush();
          EXPECT_EQ(Expected(c.afterFlush), Read(c.watched));
          EXPECT_TRUE(file.Commit());
          EXPECT_FALSE(file.Failed());
          EXPECT_EQ(Expected(c.afterCommit), Read(c.watched));
        } else {
          file.Abandon();
          EXPECT_EQ(Expected(c.afterAbandon), Read(c.watched));
        }
      }
      for (int i = 0; i < 2; i++) {
        const char* file = i == 0 ? c.target : c.watched;
        // The file is expected in the listing only if it can be read now. After abandoning
        // "new.txt" it reads as absent, so the folder must list exactly what it did before.
        if (Read(file) != "<absent>") before[i].insert(BaseOf(file));
        EXPECT_EQ(before[i], Entries(folders[i])) << folders[i];
      }
      if (c.symlink) {
        EXPECT_TRUE(S_ISLNK(Stat(c.symlink).st_mode));
      }
    }
  }
}

TEST_F(SafeOutputTest, DestructorWithoutCommitAbandons) {
  Write("old.txt", "old\n");
  {
    CSafeOutputFile file;
    ASSERT_TRUE(file.Open(Path("old.txt")));
    file.Stream() << std::string(200000, 'x');  // more than one buffer
  }
  EXPECT_EQ("old\n", Read("old.txt"));
  EXPECT_EQ(std::set<std::string>{"old.txt"}, Entries());
}

// Sets TMPDIR to a folder of the test while it lives.
class CTemporaryFolder {
 public:
  explicit CTemporaryFolder(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    fHadOld = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (fHadOld) sOld = old;
    // The result is ignored because the folder may already exist from an earlier case of the same
    // test.
    mkdir(folder.c_str(), 0700);
    setenv("TMPDIR", folder.c_str(), 1);
  }
  // An unset variable is told apart from an empty one, so the environment returns to exactly its
  // former state. A child that leaves by _exit skips this, but its environment ends with it.
  ~CTemporaryFolder() {
    if (fHadOld)
      setenv("TMPDIR", sOld.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  bool fHadOld = false;
  std::string sOld;
};

// Outputs past any buffer (and past what is held in memory) into a file
// written in place: an abandoned one never reaches the file, a committed one
// reaches it whole; the temporary file that held it is gone either way.
TEST_F(SafeOutputTest, LargeOutputReachesAFileWrittenInPlaceOnlyAtCommit) {
  CTemporaryFolder tmp(Path("tmp"));
  for (std::size_t size : {200u * 1000u, 3u * 1000u * 1000u}) {
    SCOPED_TRACE(size);
    for (auto mode : {Truncate, Append}) {
      SCOPED_TRACE(mode == Truncate ? "truncate" : "append");
      const std::string old(size / 2, 'o');  // shorter than the output
      Write("a.txt", old);
      // link fails if the new name exists, so the b.txt of the previous pass goes first. The
      // second name is what makes Open choose writing in place in Truncate mode.
      unlink(Path("b.txt").c_str());
      link(Path("a.txt").c_str(), Path("b.txt").c_str());
      std::string output;
      // Numbered lines make a lost, repeated or misplaced block visible in the final comparison.
      for (std::size_t i = 0; output.size() < size; i++)
        output += "line " + std::to_string(i) + "\n";
      // Abandon comes first: both passes expect the old contents before finishing, which would no
      // longer hold after a commit.
      for (bool commit : {false, true}) {
        CSafeOutputFile file;
        ASSERT_TRUE(file.Open(Path("a.txt"), mode));
        ASSERT_TRUE(file.WritesInPlace());
        file.Stream() << output;
        file.Stream().flush();
        EXPECT_EQ(old, Read("b.txt"));
        if (commit) {
          EXPECT_TRUE(file.Commit());
          EXPECT_TRUE(file.KeptOutput().empty());
        } else {
          file.Abandon();
        }
        // The object is still alive here, so the temporary file must have gone in Commit or
        // Abandon and not merely in the destructor.
        EXPECT_EQ(std::set<std::string>(), Entries("tmp"));
      }
      EXPECT_EQ(mode == Truncate ? output : old + output, Read("b.txt"));
    }
  }
}

// The file size limit lowered after the output was held: the file stays as
// it was and the output is kept in the temporary file that held it, which
// the error names. An output held in memory that cannot be kept either
// leaves nothing behind.
TEST_F(SafeOutputTest, OutputThatCannotBeWrittenIsKept) {
  Write("a.txt", "old\n");
  link(Path("a.txt").c_str(), Path("b.txt").c_str());
  const std::string tmp = Path("tmp"), target = Path("a.txt");
  struct Case {
    std::size_t size;
    bool kept;
  };
  // Both sizes exceed the 50000 byte limit set below, so neither fits into a.txt. The larger
  // output is already in a file by then; the smaller is still in memory and cannot be saved under
  // the limit.
  for (Case c : {Case{3000000, true}, Case{100000, false}}) {
    SCOPED_TRACE(c.size);
    const std::string output(c.size, 'x');
    pid_t pid = fork();
    if (pid == 0) {
      // By default this signal kills a process that writes past the limit; ignored, it lets the
      // write fail with an error that Commit can report.
      signal(SIGXFSZ, SIG_IGN);
      CTemporaryFolder folder(tmp);
      CSafeOutputFile file;
      if (!file.Open(target)) _exit(1);
      file.Stream() << output;
      file.Stream().flush();
      // Set after the flush, so the output was held without hindrance. The limit applies to the
      // whole process, which is why this runs in a child.
      struct rlimit limit = {50000, 50000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      if (file.Commit() || !file.Failed()) _exit(3);
      std::ostringstream error;
      file.WriteCommitError(error);
      // The path leads to error.txt beside tmp, so the message does not count among the entries of
      // tmp. The stream is closed at the end of the statement, as _exit would not flush it.
      std::ofstream(tmp + "/../error.txt") << error.str();
      // _exit runs no destructors, so the parent finds in tmp exactly what Commit left there, and
      // the child never returns into gtest.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("old\n", Read("b.txt"));
    std::set<std::string> left = Entries("tmp");
    std::string error = Read("error.txt");
    if (c.kept) {
      // The fatal check guards the uses of left.begin() below, which would be invalid on an empty
      // set.
      ASSERT_EQ(1u, left.size());
      std::string kept = tmp + "/" + *left.begin();
      EXPECT_EQ("Error: could not write " + target +
                    "; the output is kept in " + kept + "\n",
                error);
      EXPECT_EQ(output, Read("tmp/" + *left.begin()));
      EXPECT_EQ(0600u, Stat("tmp/" + *left.begin()).st_mode & 07777);
      // The next case expects an empty tmp, so the kept file must go.
      unlink(kept.c_str());
    } else {
      EXPECT_EQ(std::set<std::string>(), left);
      EXPECT_EQ("Error: could not write " + target + "\n", error);
    }
  }
}

// The temporary file holding a long output goes like the other temporaries
// when the program is ended by a signal.
TEST_F(SafeOutputTest, InterruptionRemovesTheHeldOutput) {
  Write("a.txt", "old\n");
  link(Path("a.txt").c_str(), Path("b.txt").c_str());
  const std::string tmp = Path("tmp"), target = Path("a.txt");
  pid_t pid = fork();
  if (pid == 0) {
    InstallTemporaryFileCleanup();
    CTemporaryFolder folder(tmp);
    CSafeOutputFile file;
    if (!file.Open(target)) _exit(1);
    file.Stream() << std::string(3000000, 'x');
    file.Stream().flush();
    // Shows that a temporary file really exists before the signal; otherwise finding the folder
    // empty afterwards would prove nothing.
    DIR* d = opendir(tmp.c_str());
    int entries = 0;
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    if (entries != 1) _exit(2);  // the output is held in a file there
    raise(SIGTERM);
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The cleanup must still let the signal end the process; an ordinary exit, including the
  // _exit(3) above, fails here.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(std::set<std::string>(), Entries("tmp"));
  EXPECT_EQ("old\n", Read("b.txt"));
}

TEST_F(SafeOutputTest, ReaderOfTheTargetKeepsTheOldContents) {
  Write("games.txt", "old games\n");
  // The descriptor is opened before the commit but first read after it. It stays on the old file,
  // which lives on without a name once another is renamed over it.
  std::ifstream reader(Path("games.txt"));
  CSafeOutputFile file;
  ASSERT_TRUE(file.Open(Path("games.txt")));
  file.Stream() << "new\n";
  ASSERT_TRUE(file.Commit());
  std::string line;
  std::getline(reader, line);
  EXPECT_EQ("old games", line);
  EXPECT_EQ("new\n", Read("games.txt"));
}

TEST_F(SafeOutputTest, ReplacementKeepsModeOwnerAndGroup) {
  Write("old.txt", "old\n");
  chmod(Path("old.txt").c_str(), 0640);
  bool root = geteuid() == 0;
  // Only root may give a file away. For other users the later owner and group checks compare the
  // ids the file was created with.
  if (root) {
    ASSERT_EQ(0, chown(Path("old.txt").c_str(), 65534, 65534));
  }
  struct stat before = Stat("old.txt");
  CSafeOutputFile file;
  ASSERT_TRUE(file.Open(Path("old.txt")));
  ASSERT_FALSE(file.WritesInPlace());
  file.Stream() << "new\n";
  ASSERT_TRUE(file.Commit());
  struct stat after = Stat("old.txt");
  EXPECT_NE(before.st_ino, after.st_ino);  // replaced, not rewritten
  EXPECT_EQ(0640u, after.st_mode & 07777);
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
}

TEST_F(SafeOutputTest, NewFileGetsTheModeTheUmaskAllows) {
  mode_t saved = umask(027);
  CSafeOutputFile file;
  bool opened = file.Open(Path("new.txt"));
  // Restored before the commit, so the mode must come from the mask in force at Open: 0666 without
  // the bits of 027 is 0640. Restoring it ahead of the assertions also keeps a failure from
  // leaving the mask changed.
  umask(saved);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(0640u, Stat("new.txt").st_mode & 07777);
}

TEST_F(SafeOutputTest, DevicesAreWrittenDirectly) {
  CSafeOutputFile null;
  ASSERT_TRUE(null.Open("/dev/null"));
  EXPECT_TRUE(null.WritesInPlace());
  null.Stream() << std::string(200000, 'x');
  EXPECT_TRUE(null.Commit());
  struct stat st;
  ASSERT_EQ(0, stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  CSafeOutputFile full;
  // This device opens normally but fails each write with "no space left", so the error can surface
  // only once the buffer is written out.
  ASSERT_TRUE(full.Open("/dev/full"));
  full.Stream() << "lost\n";
  EXPECT_FALSE(full.Failed());  // still in the buffer
  EXPECT_FALSE(full.Commit());
  EXPECT_TRUE(full.Failed());

  CSafeOutputFile fullLarge;
  ASSERT_TRUE(fullLarge.Open("/dev/full", CSafeOutputFile::Mode::Append));
  fullLarge.Stream() << std::string(200000, 'x');
  EXPECT_TRUE(fullLarge.Failed());  // a buffer was written and failed
  EXPECT_FALSE(fullLarge.Commit());
}

TEST_F(SafeOutputTest, TargetsThatCannotBeWrittenFailToOpen) {
  mkdir(Path("folder").c_str(), 0755);
  for (std::string name : {Path("folder"), Path("missing/new.txt"),
                           std::string(""), Path("folder/")}) {
    SCOPED_TRACE(name);
    CSafeOutputFile file;
    EXPECT_FALSE(file.Open(name));
    EXPECT_FALSE(file.IsOpen());
    // Writing to the stream of a file that did not open must do no harm, and Commit must still
    // refuse.
    file.Stream() << "x";
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(std::set<std::string>{"folder"}, Entries());
}

TEST_F(SafeOutputTest, NeverRenamesOntoSomethingNotARegularFile) {
  CSafeOutputFile file;
  ASSERT_TRUE(file.Open(Path("target")));
  ASSERT_FALSE(file.WritesInPlace());
  file.Stream() << "new\n";
  // Open saw no file and chose replacement. A rename would silently remove the pipe that has
  // appeared since, so Commit has to fail and drop its temporary file.
  ASSERT_EQ(0, mkfifo(Path("target").c_str(), 0644));  // appears meanwhile
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(file.Failed());
  EXPECT_TRUE(S_ISFIFO(Stat("target").st_mode));
  EXPECT_EQ(std::set<std::string>{"target"}, Entries());
}

TEST_F(SafeOutputTest, IdentifiesTheSameRegularFile) {
  Write("games.pgn", "old\n");
  link(Path("games.pgn").c_str(), Path("other-name.pgn").c_str());
  Write("else.pgn", "else\n");
  CSafeOutputFile file;
  ASSERT_TRUE(file.Open(Path("games.pgn")));
  const FileIdentity& id = file.Identity();
  EXPECT_TRUE(SameFile(Path("games.pgn"), id));
  EXPECT_TRUE(SameFile(Path("other-name.pgn"), id));
  EXPECT_FALSE(SameFile(Path("else.pgn"), id));
  int fd = open(Path("games.pgn").c_str(), O_RDONLY);
  EXPECT_TRUE(SameFile(fd, id));
  close(fd);
  EXPECT_EQ("old\n", Read("games.pgn"));  // opening changed nothing

  CSafeOutputFile created;
  ASSERT_TRUE(created.Open(Path("new.pgn")));
  // Nothing existed under the name at Open, so there is no identity to compare, and SameFile
  // answers false.
  EXPECT_FALSE(created.Identity().known);
  EXPECT_FALSE(SameFile(Path("new.pgn"), created.Identity()));

  CSafeOutputFile null;
  ASSERT_TRUE(null.Open("/dev/null"));
  EXPECT_TRUE(null.Identity().known);
  // The device has an identity, yet it does not count as the same file, because only regular files
  // do.
  EXPECT_FALSE(SameFile("/dev/null", null.Identity()));
}

// The program's own output redirected to a log file, and a command writing
// to that same file by name: the output goes on after what the program
// wrote, the log is neither replaced nor truncated.
TEST_F(SafeOutputTest, OwnStandardOutputIsWrittenThroughItsDescriptor) {
  int logFd = open(Path("log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(logFd, 0);
  // Empties the buffer while stdout still leads to its old place, so earlier test output does not
  // land in the log.
  std::fflush(stdout);
  int savedStdout = dup(STDOUT_FILENO);
  dup2(logFd, STDOUT_FILENO);
  close(logFd);
  ino_t inode = Stat("log.txt").st_ino;
  // The results wait here until standard output is restored, as a failure message printed
  // meanwhile would go into the log.
  bool inPlace = false, committed = false;
  ASSERT_EQ(7, write(STDOUT_FILENO, "banner\n", 7));
  {
    CSafeOutputFile file;
    if (file.Open(Path("log.txt"))) {
      inPlace = file.WritesInPlace();
      file.Stream() << "hi\n";
      committed = file.Commit();
    }
  }
  ASSERT_EQ(4, write(STDOUT_FILENO, "end\n", 4));
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  EXPECT_TRUE(inPlace);
  EXPECT_TRUE(committed);
  // Duplicated descriptors share one file position. "banner\n" ends at 7 and "hi\n" moves it to
  // 10, where "end\n" follows. Written through a separate descriptor, the position would stay at 7
  // and "end\n" would overwrite "hi\n".
  EXPECT_EQ("banner\nhi\nend\n", Read("log.txt"));
  EXPECT_EQ(inode, Stat("log.txt").st_ino);
}

// Runs check in a child process as an unprivileged user (when the test runs
// as root) and returns its exit status: 0 when every check held.
int RunAsOtherUser(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid == 0) {
    // The group changes first, since after giving up root the process may no longer change it.
    // Status 100 means the switch failed and 200 that the child did not exit normally; the check
    // used here returns at most 15.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(SafeOutputTest, WrittenInPlaceWhenItCannotBeReplacedAlike) {
  bool root = geteuid() == 0;
  // A writable file in a folder the user cannot write.
  mkdir(Path("readonly").c_str(), 0755);
  Write("readonly/f.txt", "old and longer\n");
  chmod(Path("readonly/f.txt").c_str(), 0666);
  // As root the folder is already closed to the child, which runs as another user; otherwise the
  // owner's own write permission has to be taken away, after the file was created.
  if (!root) chmod(Path("readonly").c_str(), 0555);
  // A writable file owned by someone else: a replacement would change owner.
  mkdir(Path("open").c_str(), 0777);
  // mkdir's mode is cut by the umask, so it is set again. The child can then create files here,
  // which leaves the file's owner as the only obstacle to replacing it.
  chmod(Path("open").c_str(), 0777);
  Write("open/f.txt", "old and longer\n");
  chmod(Path("open/f.txt").c_str(), 0666);
  ino_t inode = Stat("open/f.txt").st_ino;

  std::string readonlyFile = Path("readonly/f.txt");
  std::string openFile = Path("open/f.txt");
  // The child works on a copy of memory, so its findings return only as bits of the exit status: 1
  // and 2 for the first file, 4 and 8 for the second.
  int status = RunAsOtherUser([&] {
    int failures = 0;
    CSafeOutputFile file;
    if (!file.Open(readonlyFile) || !file.WritesInPlace()) failures |= 1;
    file.Stream() << "new\n";
    if (!file.Commit()) failures |= 2;
    if (root) {
      CSafeOutputFile other;
      if (!other.Open(openFile) || !other.WritesInPlace()) failures |= 4;
      other.Stream() << "new\n";
      if (!other.Commit()) failures |= 8;
    }
    return failures;
  });
  EXPECT_EQ(0, status);
  EXPECT_EQ("new\n", Read("readonly/f.txt"));
  EXPECT_EQ(std::set<std::string>{"f.txt"}, Entries("readonly"));
  if (root) {
    EXPECT_EQ("new\n", Read("open/f.txt"));
    EXPECT_EQ(inode, Stat("open/f.txt").st_ino);
    EXPECT_EQ(0u, Stat("open/f.txt").st_uid);
    EXPECT_EQ(std::set<std::string>{"f.txt"}, Entries("open"));
  }
}

TEST_F(SafeOutputTest, InterruptionRemovesTheTemporaries) {
  Write("old.txt", "old\n");
  std::string oldFile = Path("old.txt"), newFile = Path("new.txt");
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    pid_t pid = fork();
    if (pid == 0) {
      InstallTemporaryFileCleanup();
      InstallTemporaryFileCleanup();  // a second call changes nothing
      // Two files open at once, one replacing an existing file and one new, so the cleanup has to
      // handle more than one temporary.
      CSafeOutputFile a, b;
      if (!a.Open(oldFile) || !b.Open(newFile)) _exit(1);
      a.Stream() << "new\n";
      a.Stream().flush();
      raise(sig);
      _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(sig, WTERMSIG(status));
    EXPECT_EQ(std::set<std::string>{"old.txt"}, Entries());
    EXPECT_EQ("old\n", Read("old.txt"));
  }
}

}  // namespace
