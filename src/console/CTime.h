// A duration in hundredths of a second, written as hh:mm:ss,cc.
#ifndef ELORATE_CTIME_H
#define ELORATE_CTIME_H

#include <iosfwd>

class CTime {
 public:
  explicit CTime(long hundredths = 0) : Hundredths(hundredths) {}
  long GetHundredths() const { return Hundredths; }
  void SetHundredths(long h) { Hundredths = h; }

 private:
  long Hundredths;
};

std::ostream& operator<<(std::ostream& out, const CTime& t);

#endif
