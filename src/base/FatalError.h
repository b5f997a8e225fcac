// Report of a failed internal consistency check.
#ifndef ELORATE_FATALERROR_H
#define ELORATE_FATALERROR_H

// Writes the fatal report (condition, source file, line) to standard output
// and ends the process with exit status 1.
[[noreturn]] void FatalError(const char* condition, const char* file, int line);

// FATAL(condition): when the condition holds, the program is in a state it
// must never reach; report it and stop.
#define FATAL(condition)                                       \
  do {                                                         \
    if (condition) FatalError(#condition, __FILE__, __LINE__); \
  } while (0)

#endif
