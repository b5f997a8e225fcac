#include "results/PGNReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "results/CPGNFile.h"

void ReadPGNFileAhead(const std::string& path, CPGNFileRead& read,
                      std::unique_ptr<CPGNLex>& lex) {
  CPGNFile file;
  try {
    read.fOpened = file.Open(path);
  } catch (...) {
    read.OpenFailure = std::current_exception();
    return;
  }
  read.RefusedFormat = file.RefusedFormat();
  try {
    if (lex)
      lex->Restart(file);
    else
      lex = std::make_unique<CPGNLex>(file);
    ReadPGNGames(*lex, read.Games);
  } catch (...) {  // the tokenizer's buffer could not be had
    read.Games.Failure = std::current_exception();
  }
  read.fDamaged = file.Damaged();
  read.BytesBeforeDamage = file.BytesBeforeDamage();
  read.fReadFailed = file.ReadFailed();
}

namespace {
// The files handed out to the threads that read them, and those read, in
// order. The loading thread reads files too while the one it needs next is
// still being read.
class CReadQueue {
 public:
  CReadQueue(const std::vector<std::string>& paths, std::size_t inFlight)
      : Paths(paths),
        vRead(paths.size()),
        vDone(paths.size(), 0),
        InFlight(inFlight) {}

  // The reading threads: reads files until none is left or it is given up.
  void ReadFiles() {
    std::unique_ptr<CPGNLex> lex;
    for (;;) {
      std::size_t file;
      {
        std::unique_lock<std::mutex> guard(Lock);
        SlotFree.wait(guard, [&] { return fStopping || !Waiting(); });
        if (fStopping || Next == vRead.size()) return;
        file = Next++;
      }
      Read(file, lex);
    }
  }

  // The reading of the file, once it is done.
  CPGNFileRead& Take(std::size_t file) {
    std::unique_lock<std::mutex> guard(Lock);
    while (vDone[file] == 0) {
      if (Waiting()) {
        FileDone.wait(guard);
        continue;
      }
      const std::size_t other = Next++;
      guard.unlock();
      Read(other, HereLex);
      guard.lock();
    }
    return vRead[file];
  }

  // The file has been loaded: its memory is given back, and another file
  // may be read.
  void Release(std::size_t file) {
    vRead[file] = CPGNFileRead();
    {
      std::lock_guard<std::mutex> guard(Lock);
      Loaded++;
    }
    SlotFree.notify_one();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> guard(Lock);
      fStopping = true;
    }
    SlotFree.notify_all();
  }

 private:
  const std::vector<std::string>& Paths;
  std::mutex Lock;
  std::condition_variable SlotFree;  // for the reading threads
  std::condition_variable FileDone;  // for the loading thread
  std::vector<CPGNFileRead> vRead;
  std::vector<char> vDone;
  const std::size_t InFlight;
  std::size_t Next = 0;    // the next file to read
  std::size_t Loaded = 0;  // files loaded
  bool fStopping = false;
  std::unique_ptr<CPGNLex> HereLex;  // of the loading thread

  // No file may start now: none is left, or enough are read or held.
  bool Waiting() const {
    return Next == vRead.size() || Next >= Loaded + InFlight;
  }

  void Read(std::size_t file, std::unique_ptr<CPGNLex>& lex) {
    ReadPGNFileAhead(Paths[file], vRead[file], lex);
    bool needed;
    {
      std::lock_guard<std::mutex> guard(Lock);
      vDone[file] = 1;
      needed = file == Loaded;
    }
    if (needed) FileDone.notify_one();
  }
};
}  // namespace

// The loading thread is one of the threads: the others only read.
void ReadPGNFilesAhead(
    const std::vector<std::string>& paths, unsigned threads,
    const std::function<void(std::size_t, CPGNFileRead&)>& load) {
  const std::size_t readers =
      std::min<std::size_t>(std::max(threads, 1u), paths.size());
  CReadQueue queue(paths, std::max<std::size_t>(readers, 1));
  std::vector<std::thread> helpers;
  // A thread the system refuses leaves its share to the threads started.
  try {
    for (std::size_t i = 1; i < readers; i++)
      helpers.emplace_back([&] { queue.ReadFiles(); });
  } catch (const std::system_error&) {
  }
  try {
    for (std::size_t file = 0; file < paths.size(); file++) {
      load(file, queue.Take(file));
      queue.Release(file);
    }
  } catch (...) {
    queue.Stop();
    for (std::thread& helper : helpers) helper.join();
    throw;
  }
  queue.Stop();
  for (std::thread& helper : helpers) helper.join();
}
