#include "console/CSafeOutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/Interrupt.h"

namespace {

////////////////////////////////////////////////////////////////////////////
// The live temporary files, for the signal handler.
//
// This is process-wide state on purpose: a signal handler can reach nothing
// else. Each slot holds the path of a temporary owned by a live
// CSafeOutputFile (the buffer of its string, which does not change while it
// is listed). The handler only loads the pointers and calls unlink, both
// async-signal-safe. If every slot is taken, a temporary is simply not
// removed on interruption.
const int MaxLiveTemporaries = 256;
std::atomic<const char*> aLiveTemporary[MaxLiveTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler needs lock-free pointers");

// Every signal whose default action ends the program and that a handler
// can catch: each removes the live temporaries first, then ends the program
// by the same signal. The faults (SEGV, BUS, FPE, ILL, TRAP, SYS) are among
// them: the handler only reads the list and unlinks.
const int tCleanupSignal[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT,   SIGABRT,
    SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
    SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void ListTemporary(const char* path) {
  for (std::atomic<const char*>& slot : aLiveTemporary) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void UnlistTemporary(const char* path) {
  for (std::atomic<const char*>& slot : aLiveTemporary) {
    const char* listed = path;
    if (slot.compare_exchange_strong(listed, nullptr)) return;
  }
}

void RemoveLiveTemporaries() {
  for (std::atomic<const char*>& slot : aLiveTemporary) {
    const char* path = slot.load();
    if (path != nullptr) unlink(path);
  }
}

// A SIGINT that a person at the terminal sent to interrupt a command is
// only noted (see base/Interrupt.h); every other signal ends the program.
// During a command the terminal has echoed "^C": the message of the
// interruption comes on the next line.
extern "C" void OnCleanupSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGINT && TakeInterruptSignal()) {
    if (!ReadingLine()) {
      ssize_t written = write(STDOUT_FILENO, "\n", 1);
      (void)written;  // nothing to do when the terminal refuses it
    }
    errno = savedErrno;
    return;
  }
  EndBySignal(sig);
  errno = savedErrno;
}

// A file that grows past the limit of "ulimit -f" is not a reason to die:
// with the signal caught, the write fails (EFBIG) and is reported as any
// failed write. A handler, unlike SIG_IGN, is not passed on to the commands
// that "!" runs.
extern "C" void OnFileSizeLimit(int) {}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : tCleanupSignal) sigaddset(&set, sig);
  return set;
}

// Keeps the cleanup signals away while a temporary is made and listed, so
// that none can be left between the two.
class CSignalBlock {
 public:
  CSignalBlock() {
    sigset_t set = CleanupSignals();
    sigprocmask(SIG_BLOCK, &set, &saved);
  }
  ~CSignalBlock() { sigprocmask(SIG_SETMASK, &saved, nullptr); }

 private:
  sigset_t saved;
};

////////////////////////////////////////////////////////////////////////////
// Paths and files

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& base) {
  return folder == "/" ? "/" + base : folder + "/" + base;
}

// The real path of path, or an empty string.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string s(real);
  std::free(real);
  return s;
}

bool FolderWritable(const std::string& path) {
  return access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

// The program's standard output or standard error when st is that file,
// else -1.
int OwnStreamOf(const struct stat& st) {
  for (int own : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat ownStat;
    if (fstat(own, &ownStat) == 0 && ownStat.st_dev == st.st_dev &&
        ownStat.st_ino == st.st_ino)
      return own;
  }
  return -1;
}

// Gives the temporary fd the owner, group and permission bits of the file
// it replaces. The owner is set first since changing it clears set-id bits.
bool CopyOwnerAndMode(int fd, const struct stat& target) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if ((st.st_uid != target.st_uid || st.st_gid != target.st_gid) &&
      fchown(fd, target.st_uid, target.st_gid) != 0)
    return false;
  return fchmod(fd, target.st_mode & 07777) == 0;
}

const int OpenFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;

}  // namespace

////////////////////////////////////////////////////////////////////////////
// FileIdentity

FileIdentity FileIdentity::OfName(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return FileIdentity();
  return IdentityOf(st);
}

FileIdentity FileIdentity::OfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return FileIdentity();
  return IdentityOf(st);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.regular && b.regular && a.device == b.device &&
         a.inode == b.inode;
}

bool SameFile(const std::string& name, const FileIdentity& b) {
  return SameFile(FileIdentity::OfName(name), b);
}

bool SameFile(int fd, const FileIdentity& b) {
  return SameFile(FileIdentity::OfDescriptor(fd), b);
}

////////////////////////////////////////////////////////////////////////////
// CDescriptorOutputBuffer

namespace {
const std::size_t OutputBufferBytes = 64 * 1024;
}

CDescriptorOutputBuffer::CDescriptorOutputBuffer() { setp(nullptr, nullptr); }

CDescriptorOutputBuffer::~CDescriptorOutputBuffer() { Discard(); }

void CDescriptorOutputBuffer::Attach(int newFd, bool truncateFirst) {
  Discard();
  fd = newFd;
  fTruncatePending = truncateFirst;
  fFailed = false;
  vBuffer.resize(OutputBufferBytes);  // only files actually opened need one
  setp(vBuffer.data(), vBuffer.data() + vBuffer.size());
}

bool CDescriptorOutputBuffer::WriteBuffered() {
  const char* p = pbase();
  std::size_t left = pptr() - pbase();
  setp(vBuffer.data(), vBuffer.data() + vBuffer.size());
  if (fFailed) return false;
  if (fTruncatePending && left > 0) {
    fTruncatePending = false;
    if (ftruncate(fd, 0) != 0) fFailed = true;
  }
  while (left > 0 && !fFailed) {
    ssize_t written = write(fd, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      fFailed = true;
    } else {
      p += written;
      left -= std::size_t(written);
    }
  }
  return !fFailed;
}

CDescriptorOutputBuffer::int_type CDescriptorOutputBuffer::overflow(
    int_type c) {
  if (fd < 0 || !WriteBuffered()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int CDescriptorOutputBuffer::sync() {
  return fd >= 0 && WriteBuffered() ? 0 : -1;
}

bool CDescriptorOutputBuffer::Close() {
  if (fd < 0) return !fFailed;
  WriteBuffered();
  if (fTruncatePending && !fFailed && ftruncate(fd, 0) != 0) fFailed = true;
  fTruncatePending = false;
  if (close(fd) != 0) fFailed = true;
  fd = -1;
  setp(nullptr, nullptr);
  return !fFailed;
}

void CDescriptorOutputBuffer::Discard() {
  if (fd >= 0) close(fd);
  fd = -1;
  fTruncatePending = false;
  setp(nullptr, nullptr);
}

////////////////////////////////////////////////////////////////////////////
// CSafeOutputFile

CSafeOutputFile::CSafeOutputFile() : stream(&buffer) {}

CSafeOutputFile::~CSafeOutputFile() { Abandon(); }

bool CSafeOutputFile::Open(const std::string& fileName, Mode mode) {
  Abandon();
  name = fileName;
  targetPath.clear();
  tempPath.clear();
  identity = FileIdentity();
  fInPlace = true;
  fFailed = false;
  stream.clear();
  bool opened = mode == Mode::Append ? OpenAppend() : OpenTruncate();
  state = opened ? State::Open : State::Closed;
  return opened;
}

// An append cannot be made atomic: the file is written in place.
bool CSafeOutputFile::OpenAppend() {
  int fd = open(name.c_str(), OpenFlags | O_CREAT | O_APPEND, 0666);
  if (fd < 0) return false;
  return OpenInPlace(fd, false);
}

bool CSafeOutputFile::OpenTruncate() {
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  // Opened without O_CREAT or O_TRUNC: this only finds out what the name
  // reaches, and changes nothing.
  int fd = open(name.c_str(), OpenFlags);
  if (fd < 0) return errno == ENOENT && OpenNew();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
      OwnStreamOf(st) >= 0)
    return OpenInPlace(fd, true);
  // A symbolic link resolves to its real file, which is replaced; the link
  // stays.
  std::string target = RealPath(name);
  if (target.empty() || !FolderWritable(target) || !OpenTemporary(target, &st))
    return OpenInPlace(fd, true);
  close(fd);
  identity = IdentityOf(st);
  return true;
}

bool CSafeOutputFile::OpenNew() {
  // A dangling symbolic link: create what it names, as a plain open would.
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return OpenCreatingInPlace();
  std::string folder = RealPath(FolderOf(name));
  if (folder.empty()) return false;
  std::string target = Join(folder, BaseOf(name));
  if (FolderWritable(target) && OpenTemporary(target, nullptr)) return true;
  return OpenCreatingInPlace();
}

bool CSafeOutputFile::OpenCreatingInPlace() {
  int fd = open(name.c_str(), OpenFlags | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  return OpenInPlace(fd, false);
}

// Writes to fd, or, when fd is the program's own standard output or error,
// to a duplicate of that descriptor: the output then goes on where the
// program's output stands instead of truncating it or overwriting it.
bool CSafeOutputFile::OpenInPlace(int fd, bool truncate) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return false;
  }
  identity = IdentityOf(st);
  int own = OwnStreamOf(st);
  if (own >= 0) {
    close(fd);
    fd = fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    truncate = false;
  }
  buffer.Attach(fd, truncate && S_ISREG(st.st_mode));
  return true;
}

// Makes the temporary beside target, with the owner, group and mode of the
// existing file (or those a new file gets). False when that cannot be done;
// nothing is left behind then.
bool CSafeOutputFile::OpenTemporary(const std::string& target,
                                    const struct stat* existing) {
  int fd;
  {
    CSignalBlock block;
    tempPath =
        Join(FolderOf(target), "." + BaseOf(target).substr(0, 64) + ".XXXXXX");
    fd = mkostemp(&tempPath[0], O_CLOEXEC);
    if (fd < 0) {
      tempPath.clear();
      return false;
    }
    ListTemporary(tempPath.c_str());
  }
  bool ready = existing != nullptr ? CopyOwnerAndMode(fd, *existing)
                                   : fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  if (!ready) {
    close(fd);
    RemoveTemporary();
    return false;
  }
  targetPath = target;
  fInPlace = false;
  buffer.Attach(fd, false);
  return true;
}

// Renames the temporary onto the target, which must be a regular file or
// not exist: a device or anything else is never replaced by a file.
bool CSafeOutputFile::ReplaceTarget() {
  struct stat st;
  if (lstat(targetPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EEXIST;
    return false;
  }
  return rename(tempPath.c_str(), targetPath.c_str()) == 0;
}

void CSafeOutputFile::ForgetTemporary() {
  UnlistTemporary(tempPath.c_str());
  tempPath.clear();
}

// Unlinked before it leaves the list, so an interruption in between cannot
// leave it behind.
void CSafeOutputFile::RemoveTemporary() {
  if (tempPath.empty()) return;
  unlink(tempPath.c_str());
  ForgetTemporary();
}

bool CSafeOutputFile::Commit() {
  if (state != State::Open) return state == State::Committed && !fFailed;
  stream.flush();
  bool ok = buffer.Close() && !stream.bad();
  if (!tempPath.empty()) {
    ok = ok && ReplaceTarget();
    if (ok)
      ForgetTemporary();
    else
      RemoveTemporary();
  }
  fFailed = !ok;
  state = State::Committed;
  return ok;
}

void CSafeOutputFile::Abandon() {
  if (state != State::Open) return;
  buffer.Discard();
  RemoveTemporary();
  state = State::Abandoned;
}

bool CSafeOutputFile::Failed() const {
  return fFailed || buffer.Failed() || stream.bad();
}

////////////////////////////////////////////////////////////////////////////
// Interruption

void EndBySignal(int sig) {
  RemoveLiveTemporaries();
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(sig, &defaultAction, nullptr);
  // The signal is blocked while a handler for it runs: it ends the program
  // as soon as the handler returns (or at once, when none runs).
  raise(sig);
}

namespace {

// Installs handler for sig when the program was started with its default
// action: a signal ignored at start stays ignored, and a handler installed
// before main (a sanitizer's, say) stays in place.
void CatchWhenDefault(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = CleanupSignals();
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallTemporaryFileCleanup() {
  static bool fInstalled = false;
  if (fInstalled) return;
  fInstalled = true;
  for (int sig : tCleanupSignal) CatchWhenDefault(sig, OnCleanupSignal);
  CatchWhenDefault(SIGXFSZ, OnFileSizeLimit);
}
