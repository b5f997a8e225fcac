// Output files that are replaced at once or not at all.
//
// A command's output redirection (and every command that writes a file it
// names) goes through CSafeOutputFile. A regular file is written to a
// temporary file beside it and renamed into place only when the command
// succeeded, so a failed command, a refused redirection or an interrupted
// program leaves the old file as it was, and a reader of the same file still
// reads the old contents. Targets that must not be replaced (devices, pipes,
// the program's own output, files with several hard links, files in a folder
// that cannot be written) are written in place. Every write, close and rename
// is checked.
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

// A stream buffer writing to a file descriptor it owns. It remembers the
// first failed write, truncation or close.
class CDescriptorOutputBuffer : public std::streambuf {
 public:
  CDescriptorOutputBuffer();
  ~CDescriptorOutputBuffer() override;
  CDescriptorOutputBuffer(const CDescriptorOutputBuffer&) = delete;
  CDescriptorOutputBuffer& operator=(const CDescriptorOutputBuffer&) = delete;

  // Takes ownership of fd. With truncateFirst, the file is emptied just
  // before the first byte reaches it (or at Close), not when it is attached.
  void Attach(int fd, bool truncateFirst);
  // Writes out what is buffered, then closes the descriptor; false when
  // anything failed since Attach.
  bool Close();
  // Closes the descriptor dropping what is buffered; a pending truncation
  // is not done.
  void Discard();
  bool Failed() const { return fFailed; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WriteBuffered();

  int fd = -1;
  bool fTruncatePending = false;
  bool fFailed = false;
  std::vector<char> vBuffer;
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

  // Ends the output: writes out what is buffered, closes the file and, for
  // a temporary, renames it onto the target. False (and Failed()) when any
  // write, close or rename failed; the temporary is removed then.
  bool Commit();
  // Drops the output: a temporary is removed and the target stays as it
  // was; a file written in place keeps what already reached it.
  void Abandon();

  // A write, truncation, close or rename failed.
  bool Failed() const;
  bool IsOpen() const { return state == State::Open; }
  // True when the target is written directly rather than replaced.
  bool WritesInPlace() const { return fInPlace; }
  // The file the name reached when opened; not known for a new file.
  const FileIdentity& Identity() const { return identity; }
  const std::string& Name() const { return name; }

 private:
  enum class State { Closed, Open, Committed, Abandoned };

  bool OpenAppend();
  bool OpenTruncate();
  bool OpenNew();
  bool OpenCreatingInPlace();
  bool OpenInPlace(int fd, bool truncate);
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

#endif
