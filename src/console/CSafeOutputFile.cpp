#include "console/CSafeOutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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

// Makes a private temporary file from the template in path (mkostemp) and
// lists it for the signal handler; the two happen with the cleanup signals
// blocked, so that none can leave it between them. Returns its descriptor;
// path is cleared on failure.
int MakeListedTemporary(std::string& path) {
  CSignalBlock block;
  int fd = mkostemp(&path[0], O_CLOEXEC);
  if (fd < 0) {
    path.clear();
    return -1;
  }
  ListTemporary(path.c_str());
  return fd;
}

// Unlinked before it leaves the list, so an interruption in between cannot
// leave it behind.
void RemoveListedTemporary(std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  UnlistTemporary(path.c_str());
  path.clear();
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != 0 ? folder : "/tmp";
}

// Output up to this size is held in memory; more goes to a temporary file.
const std::size_t HeldInMemoryBytes = 1024 * 1024;

// Makes sure that length bytes from start fit into the file fd (of
// oldSize bytes) before any of them is written: the file size limit allows
// them and the space is reserved. A file system that cannot reserve space
// is simply written. When the space is not there, the file is left at its
// old size.
bool ReserveSpace(int fd, off_t start, off_t length, off_t oldSize) {
  if (length == 0) return true;
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      rlim_t(start + length) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  int error = posix_fallocate(fd, start, length);
  if (error == 0) return true;
  if (error != ENOSPC && error != EFBIG && error != EDQUOT) return true;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size != oldSize &&
      ftruncate(fd, oldSize) != 0) {
    // The file keeps the zeros of a partial reservation past its end.
  }
  errno = error;
  return false;
}

}  // namespace

////////////////////////////////////////////////////////////////////////////
// CHeldOutput

bool CHeldOutput::Add(const char* p, std::size_t n) {
  if (spillFd < 0 && vMemory.size() + n > HeldInMemoryBytes && !Spill())
    return false;
  if (spillFd >= 0) {
    if (!WriteAll(spillFd, p, n)) return false;
  } else {
    vMemory.insert(vMemory.end(), p, p + n);
  }
  size += off_t(n);
  return true;
}

// Moves what is held in memory to a new temporary file.
bool CHeldOutput::Spill() {
  sSpillPath = Join(TemporaryFolder(), "elorate-output.XXXXXX");
  spillFd = MakeListedTemporary(sSpillPath);
  if (spillFd < 0) return false;
  if (!WriteAll(spillFd, vMemory.data(), vMemory.size())) return false;
  std::vector<char>().swap(vMemory);
  return true;
}

bool CHeldOutput::WriteTo(int fd) const {
  if (spillFd < 0) return WriteAll(fd, vMemory.data(), vMemory.size());
  std::vector<char> chunk(64 * 1024);
  for (off_t done = 0; done < size;) {
    ssize_t got = pread(spillFd, chunk.data(), chunk.size(), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !WriteAll(fd, chunk.data(), std::size_t(got))) return false;
    done += got;
  }
  return true;
}

std::string CHeldOutput::Keep() {
  if (spillFd < 0 && !Spill()) {
    Clear();
    return std::string();
  }
  bool closed = close(spillFd) == 0;
  spillFd = -1;
  if (!closed) {
    Clear();
    return std::string();
  }
  UnlistTemporary(sSpillPath.c_str());
  std::string kept;
  kept.swap(sSpillPath);
  Clear();
  return kept;
}

void CHeldOutput::Clear() {
  if (spillFd >= 0) close(spillFd);
  spillFd = -1;
  RemoveListedTemporary(sSpillPath);
  std::vector<char>().swap(vMemory);
  size = 0;
}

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

void CDescriptorOutputBuffer::Attach(int newFd, Delivery newDelivery) {
  Discard();
  fd = newFd;
  delivery = newDelivery;
  fFailed = false;
  fHoldFailed = false;
  sKeptOutput.clear();
  vBuffer.resize(OutputBufferBytes);  // only files actually opened need one
  setp(vBuffer.data(), vBuffer.data() + vBuffer.size());
}

bool CDescriptorOutputBuffer::WriteBuffered() {
  const char* p = pbase();
  std::size_t left = pptr() - pbase();
  setp(vBuffer.data(), vBuffer.data() + vBuffer.size());
  if (fFailed) return false;
  if (!WriteAll(fd, p, left)) fFailed = true;
  return !fFailed;
}

bool CDescriptorOutputBuffer::HoldBuffered() {
  const char* p = pbase();
  std::size_t left = pptr() - pbase();
  setp(vBuffer.data(), vBuffer.data() + vBuffer.size());
  if (fFailed) return false;
  if (!held.Add(p, left)) fFailed = fHoldFailed = true;
  return !fFailed;
}

// Writes the held output into the file, at its start or at its end.
// Nothing reaches the file unless the space for all of it could be
// reserved. The reservation may extend the file, so the output is written
// at its place (not appended) and the file then cut to where it ends.
bool CDescriptorOutputBuffer::DeliverHeld() {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const off_t start = delivery == Delivery::ReplaceAtClose ? 0 : st.st_size;
  const off_t end = start + held.Size();
  if (!ReserveSpace(fd, start, held.Size(), st.st_size)) return false;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) return false;
  if (lseek(fd, start, SEEK_SET) != start || !held.WriteTo(fd)) return false;
  return ftruncate(fd, end) == 0;
}

CDescriptorOutputBuffer::int_type CDescriptorOutputBuffer::overflow(
    int_type c) {
  if (fd < 0 || sync() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int CDescriptorOutputBuffer::sync() {
  if (fd < 0) return -1;
  bool ok = delivery == Delivery::AsItComes ? WriteBuffered() : HoldBuffered();
  return ok ? 0 : -1;
}

// A held output that was complete but could not be written into the file
// is kept in a temporary file rather than lost.
bool CDescriptorOutputBuffer::Close() {
  if (fd < 0) return !fFailed;
  if (sync() == 0 && delivery != Delivery::AsItComes && !DeliverHeld())
    fFailed = true;
  if (close(fd) != 0) fFailed = true;
  fd = -1;
  setp(nullptr, nullptr);
  if (fFailed && !fHoldFailed && delivery != Delivery::AsItComes)
    sKeptOutput = held.Keep();
  held.Clear();
  return !fFailed;
}

void CDescriptorOutputBuffer::Discard() {
  if (fd >= 0) close(fd);
  fd = -1;
  held.Clear();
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

// An append cannot be made atomic: the file is written in place. A file
// that is not there yet (also behind a dangling link) is made as ">" makes
// it, so that it appears only when the command succeeds.
bool CSafeOutputFile::OpenAppend() {
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  int fd = open(name.c_str(), OpenFlags | O_APPEND);
  if (fd < 0) return errno == ENOENT && OpenNew();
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
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return OpenThroughDanglingLink();
  return OpenNewAt(name);
}

// The file a new file of that name would be, made as a temporary beside it
// and renamed there at Commit. Where no temporary can be made there, the
// file is created at once, as a plain open would.
bool CSafeOutputFile::OpenNewAt(const std::string& path) {
  std::string folder = RealPath(FolderOf(path));
  if (folder.empty()) return false;
  std::string target = Join(folder, BaseOf(path));
  if (FolderWritable(target) && OpenTemporary(target, nullptr)) return true;
  return OpenCreatingInPlace();
}

// A symbolic link to a file that does not exist: the file it names, after
// any further links, is made like a new file, so that it appears only at
// Commit; the link stays.
bool CSafeOutputFile::OpenThroughDanglingLink() {
  std::string path = name;
  for (int links = 0; links < 40; links++) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0 || std::size_t(length) == sizeof target) break;
    std::string next(target, std::size_t(length));
    path = next[0] == '/' ? next : Join(FolderOf(path), next);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
      return errno == ENOENT && OpenNewAt(path);
    if (!S_ISLNK(st.st_mode)) break;  // made meanwhile
  }
  return OpenCreatingInPlace();
}

bool CSafeOutputFile::OpenCreatingInPlace() {
  int fd = open(name.c_str(), OpenFlags | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  return OpenInPlace(fd, false);
}

// Writes to fd, or, when fd is the program's own standard output or error,
// to a duplicate of that descriptor: the output then goes on where the
// program's output stands instead of truncating it or overwriting it. A
// regular file gets the output only at Commit (replacing its contents or
// after them); anything else as it comes.
bool CSafeOutputFile::OpenInPlace(int fd, bool replace) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return false;
  }
  identity = IdentityOf(st);
  using Delivery = CDescriptorOutputBuffer::Delivery;
  Delivery delivery = !S_ISREG(st.st_mode) ? Delivery::AsItComes
                      : replace            ? Delivery::ReplaceAtClose
                                           : Delivery::AppendAtClose;
  int own = OwnStreamOf(st);
  if (own >= 0) {
    close(fd);
    fd = fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    delivery = Delivery::AsItComes;
  }
  buffer.Attach(fd, delivery);
  return true;
}

// Makes the temporary beside target, with the owner, group and mode of the
// existing file (or those a new file gets). False when that cannot be done;
// nothing is left behind then.
bool CSafeOutputFile::OpenTemporary(const std::string& target,
                                    const struct stat* existing) {
  tempPath =
      Join(FolderOf(target), "." + BaseOf(target).substr(0, 64) + ".XXXXXX");
  int fd = MakeListedTemporary(tempPath);
  if (fd < 0) return false;
  bool ready = existing != nullptr ? CopyOwnerAndMode(fd, *existing)
                                   : fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  if (!ready) {
    close(fd);
    RemoveTemporary();
    return false;
  }
  targetPath = target;
  fInPlace = false;
  buffer.Attach(fd, CDescriptorOutputBuffer::Delivery::AsItComes);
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

void CSafeOutputFile::RemoveTemporary() { RemoveListedTemporary(tempPath); }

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

void CSafeOutputFile::WriteCommitError(std::ostream& out) const {
  out << "Error: could not write " << name;
  if (!KeptOutput().empty()) out << "; the output is kept in " << KeptOutput();
  out << "\n";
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

bool WriteAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t written = write(fd, p, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    p += written;
    left -= std::size_t(written);
  }
  return true;
}
