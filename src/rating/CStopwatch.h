// Elapsed wall-clock time of a computation, in whole seconds (the clock's
// resolution), shown as a CTime.
#ifndef ELORATE_CSTOPWATCH_H
#define ELORATE_CSTOPWATCH_H

#include <ctime>

#include "console/CTime.h"

class CStopwatch {
 public:
  CStopwatch() : Start(std::time(nullptr)) {}
  CTime Elapsed() const {
    return CTime(long(std::time(nullptr) - Start) * 100);
  }

 private:
  std::time_t Start;
};

#endif
