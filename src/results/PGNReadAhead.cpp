#include "results/PGNReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "results/CPGNFile.h"
#include "results/CPGNLex.h"

void ReadPGNFileAhead(const std::string& path, CPGNFileRead& read) {
  CPGNFile file;
  try {
    read.fOpened = file.Open(path);
  } catch (...) {
    read.OpenFailure = std::current_exception();
    return;
  }
  read.RefusedFormat = file.RefusedFormat();
  try {
    CPGNLex lex(file);
    ReadPGNGames(lex, read.Games);
  } catch (...) {  // the tokenizer's buffer could not be had
    read.Games.Failure = std::current_exception();
  }
  read.fDamaged = file.Damaged();
  read.BytesBeforeDamage = file.BytesBeforeDamage();
  read.fReadFailed = file.ReadFailed();
}

namespace {
// The files handed out to the reading threads and those read, in order.
class CReadQueue {
 public:
  CReadQueue(std::size_t files, std::size_t inFlight)
      : vRead(files), vDone(files, 0), InFlight(inFlight) {}

  // The reading threads: reads files until none is left or it is given up.
  void ReadFiles(const std::vector<std::string>& paths) {
    for (;;) {
      std::size_t file;
      {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [&] {
          return fStopping || Next == vRead.size() || Next < Loaded + InFlight;
        });
        if (fStopping || Next == vRead.size()) return;
        file = Next++;
      }
      ReadPGNFileAhead(paths[file], vRead[file]);
      {
        std::lock_guard<std::mutex> guard(Lock);
        vDone[file] = 1;
      }
      Changed.notify_all();
    }
  }

  // The reading of the file, once it is done.
  CPGNFileRead& Take(std::size_t file) {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [&] { return vDone[file] != 0; });
    return vRead[file];
  }

  // Reads the file here, with no thread to read it.
  CPGNFileRead& ReadHere(const std::vector<std::string>& paths,
                         std::size_t file) {
    ReadPGNFileAhead(paths[file], vRead[file]);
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
    Changed.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> guard(Lock);
      fStopping = true;
    }
    Changed.notify_all();
  }

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<CPGNFileRead> vRead;
  std::vector<char> vDone;
  const std::size_t InFlight;
  std::size_t Next = 0;    // the next file to read
  std::size_t Loaded = 0;  // files loaded
  bool fStopping = false;
};
}  // namespace

void ReadPGNFilesAhead(
    const std::vector<std::string>& paths, unsigned threads,
    const std::function<void(std::size_t, CPGNFileRead&)>& load) {
  const std::size_t workers = std::min<std::size_t>(threads, paths.size());
  CReadQueue queue(paths.size(), std::max<std::size_t>(workers, 1));
  std::vector<std::thread> readers;
  // A thread the system refuses leaves its share to the threads started;
  // without any, the files are read here.
  try {
    for (std::size_t i = 0; i < workers; i++)
      readers.emplace_back([&] { queue.ReadFiles(paths); });
  } catch (const std::system_error&) {
  }
  try {
    for (std::size_t file = 0; file < paths.size(); file++) {
      load(file,
           readers.empty() ? queue.ReadHere(paths, file) : queue.Take(file));
      queue.Release(file);
    }
  } catch (...) {
    queue.Stop();
    for (std::thread& reader : readers) reader.join();
    throw;
  }
  for (std::thread& reader : readers) reader.join();
}
