// A command that cannot go on: it ran out of memory, or the user
// interrupted it. Thrown from anywhere inside a command (the core
// included) and caught where the command line runs, which reports
// "Error: " followed by what() and counts the command as failed; the
// program then goes on with the next line. Code that changes the data a
// command works on undoes its change when the abort passes through it, so
// that the data are as they were before the command.
#ifndef ELORATE_COMMANDABORT_H
#define ELORATE_COMMANDABORT_H

#include <stdexcept>
#include <string>

class CCommandAbort : public std::runtime_error {
 public:
  // reason: the message without "Error: ", e.g. "interrupted" or
  // "out of memory reading games.pgn".
  explicit CCommandAbort(const std::string& reason)
      : std::runtime_error(reason) {}
};

#endif
