// Output files that are replaced at once or not at all.
//
// A command's output redirection (and every command that writes a file it
// names) goes through CSafeOutputFile. A regular file is written to a
// temporary file beside it and renamed into place only when the command
// succeeded, so a failed command, a refused redirection or an interrupted
// program leaves the old file as it was, and a reader of the same file still
// reads the old contents. A regular file that must not be replaced (several
// hard links, a folder that cannot be written) or that is appended to is
// written in place, but only at Commit: until then the whole output is held
// back, so a failed command changes nothing there either. A new file, also
// one a dangling symbolic link names, appears only at Commit. Devices, pipes
// and the program's own output are written as the output comes. Every write,
// close and rename is checked.
#ifndef ELORATE_CONSOLE_CSAFEOUTPUTFILE_H
#define ELORATE_CONSOLE_CSAFEOUTPUTFILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Which file a name or a descriptor reaches: device and inode, as fstat
// reports them. An identity that could not be found is not known.
struct FileIdentity {
  bool known = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;

  static FileIdentity OfName(const std::string& name);  // follows links
  static FileIdentity OfDescriptor(int fd);
};

// True when both reach the same regular file. Devices, terminals and pipes
// are never the same file in this sense: writing to one of them cannot
// destroy what is read from it, so "</dev/null >/dev/null" is fine.
bool SameFile(const FileIdentity& a, const FileIdentity& b);
bool SameFile(const std::string& name, const FileIdentity& b);
bool SameFile(int fd, const FileIdentity& b);

// Output held back until it is known to be wanted: in memory up to a limit,
// then in a private temporary file in the temporary folder ($TMPDIR, else
// /tmp), which a cleanup signal removes like the other temporaries.
class CHeldOutput {
 public:
  CHeldOutput() = default;
  ~CHeldOutput() { Clear(); }
  CHeldOutput(const CHeldOutput&) = delete;
  CHeldOutput& operator=(const CHeldOutput&) = delete;

  // False when the temporary file could not be made or written: the output
  // held is incomplete then.
  bool Add(const char* p, std::size_t n);
  off_t Size() const { return size; }
  // Writes everything held to fd, from its current offset.
  bool WriteTo(int fd) const;
  // Puts what is held into a temporary file that stays (it is no longer
  // removed by Clear or a signal) and returns its path; empty when that
  // could not be done.
  std::string Keep();
  // Drops everything held, removing the temporary file.
  void Clear();

 private:
  bool Spill();

  std::vector<char> vMemory;  // empty once spilled
  int spillFd = -1;
  std::string sSpillPath;  // listed for the signal handler while it is set
  off_t size = 0;
};

// A stream buffer writing to a file descriptor it owns. It remembers the
// first failed write, truncation or close.
class CDescriptorOutputBuffer : public std::streambuf {
 public:
  // AsItComes writes each full buffer out at once. The other two hold the
  // whole output back and write it at Close: replacing the file's contents
  // (the file is emptied only then) or after them.
  enum class Delivery { AsItComes, ReplaceAtClose, AppendAtClose };

  CDescriptorOutputBuffer();
  ~CDescriptorOutputBuffer() override;
  CDescriptorOutputBuffer(const CDescriptorOutputBuffer&) = delete;
  CDescriptorOutputBuffer& operator=(const CDescriptorOutputBuffer&) = delete;

  // Takes ownership of fd.
  void Attach(int fd, Delivery delivery);
  // Writes out what is buffered or held, then closes the descriptor; false
  // when anything failed since Attach.
  bool Close();
  // Closes the descriptor dropping what is buffered or held.
  void Discard();
  bool Failed() const { return fFailed; }
  // After a Close that could not write the held output into the file: the
  // temporary file where it was kept, or empty.
  const std::string& KeptOutput() const { return sKeptOutput; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WriteBuffered();
  bool HoldBuffered();
  bool DeliverHeld();

  int fd = -1;
  Delivery delivery = Delivery::AsItComes;
  bool fFailed = false;
  bool fHoldFailed = false;
  std::vector<char> vBuffer;
  CHeldOutput held;
  std::string sKeptOutput;
};

class CSafeOutputFile {
 public:
  enum class Mode { Truncate, Append };

  CSafeOutputFile();
  ~CSafeOutputFile();  // abandons the output unless it was committed
  CSafeOutputFile(const CSafeOutputFile&) = delete;
  CSafeOutputFile& operator=(const CSafeOutputFile&) = delete;

  // Opens the target. False when it cannot be written at all (no
  // permission, missing folder, a directory): nothing was changed then, and
  // errno tells why. Opening changes nothing visible: a file written in place
  // is truncated only when the first byte reaches it or at Commit.
  bool Open(const std::string& name, Mode mode = Mode::Truncate);

  std::ostream& Stream() { return stream; }

  // Ends the output: writes out what is buffered or held, closes the file
  // and, for a temporary, renames it onto the target. False (and Failed())
  // when any write, close or rename failed; the temporary is removed then,
  // but an output held back for a file written in place is kept in a
  // temporary file (KeptOutput) when it could not be written into the file.
  bool Commit();
  // Drops the output: a temporary is removed and the target stays as it
  // was; a device or pipe keeps what already reached it.
  void Abandon();
  // The error a failed Commit is reported with: "could not write NAME",
  // and where the output was kept when it was.
  void WriteCommitError(std::ostream& out) const;

  // A write, truncation, close or rename failed.
  bool Failed() const;
  bool IsOpen() const { return state == State::Open; }
  // True when the target is written directly rather than replaced.
  bool WritesInPlace() const { return fInPlace; }
  // The file the name reached when opened; not known for a new file.
  const FileIdentity& Identity() const { return identity; }
  const std::string& Name() const { return name; }
  const std::string& KeptOutput() const { return buffer.KeptOutput(); }

 private:
  enum class State { Closed, Open, Committed, Abandoned };

  bool OpenAppend();
  bool OpenTruncate();
  bool OpenNew();
  bool OpenThroughDanglingLink();
  bool OpenNewAt(const std::string& path);
  bool OpenCreatingInPlace();
  bool OpenInPlace(int fd, bool replace);
  bool OpenTemporary(const std::string& target, const struct stat* existing);
  bool ReplaceTarget();
  void ForgetTemporary();
  void RemoveTemporary();

  std::string name;
  std::string targetPath;  // the resolved path the temporary replaces
  std::string tempPath;    // empty when writing in place
  FileIdentity identity;
  State state = State::Closed;
  bool fInPlace = true;
  bool fFailed = false;
  CDescriptorOutputBuffer buffer;
  std::ostream stream;
};

// Makes every signal that ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, SIGQUIT, SIGABRT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2 and the
// others a handler can catch) remove the live temporary files before the
// program ends by that signal, as it would have without them; a SIGINT
// that interrupts a command (see base/Interrupt.h) ends nothing. SIGXFSZ
// no longer ends the program: the write past the file size limit fails.
// Signals that the program was started with ignored, or with a handler,
// stay so. Called once by main; calling it again does nothing.
void InstallTemporaryFileCleanup();

// Removes the live temporary files, restores the default action of sig and
// raises it: the program ends by sig. Async-signal-safe.
void EndBySignal(int sig);

// Writes the n bytes at p to the file fd whole, again after an interrupted
// or partial write; false when a write fails.
bool WriteAll(int fd, const char* p, std::size_t n);

#endif
