// Reading several PGN files at once: each file is read on a thread of its
// own into memory, and the files are handed over one by one in their
// order, so that whatever is done with them is done as if they had been
// read one after the other.
#ifndef ELORATE_PGNREADAHEAD_H
#define ELORATE_PGNREADAHEAD_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/CPGNLex.h"
#include "results/EloDataFromFile.h"

// One file read ahead: how it opened, its games, and how its input ended.
struct CPGNFileRead {
  // What opening the file threw (out of memory): nothing else then holds.
  std::exception_ptr OpenFailure;
  bool fOpened = false;
  const char* RefusedFormat = nullptr;  // as CPGNFile tells it
  CPGNGames Games;
  // Valid when the reading neither failed nor was interrupted.
  bool fDamaged = false;
  uint64_t BytesBeforeDamage = 0;
  bool fReadFailed = false;
};

// Reads the file at path into read (CPGNFile, each file decoded by one
// thread) with the tokenizer given, or a new one when there is none yet.
void ReadPGNFileAhead(const std::string& path, CPGNFileRead& read,
                      std::unique_ptr<CPGNLex>& lex);

// Reads the files on up to `threads` threads and calls load(i, read of
// file i) on the calling thread for every file in order. At most `threads`
// files are being read or waiting to be loaded at any time. When load
// throws, the files still being read are given up, and the exception goes
// on once their threads have ended.
void ReadPGNFilesAhead(
    const std::vector<std::string>& paths, unsigned threads,
    const std::function<void(std::size_t, CPGNFileRead&)>& load);

#endif
