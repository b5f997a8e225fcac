// A calendar date as given by a PGN Date tag; 0 in a part = not given.
#ifndef ELORATE_CDATE_H
#define ELORATE_CDATE_H

class CDate {
 public:
  CDate() = default;
  CDate(int day, int month, int year) : Day(day), Month(month), Year(year) {}
  // Reads a "yyyy.mm.dd" text: the year from its first four characters,
  // the month from characters 6 and 7, the day from characters 9 and 10.
  // A part that is missing or cannot be read is 0.
  explicit CDate(const char* text);

  // Today's local date, from the system clock.
  static CDate Today();

  int GetDay() const { return Day; }
  int GetMonth() const { return Month; }
  int GetYear() const { return Year; }

 private:
  int Day = 0;
  int Month = 0;
  int Year = 0;
};

// Today's local date for a reader that asks for it once per game: the
// date is looked up again only when the clock's second has changed.
class CTodayCache {
 public:
  CDate Get();

 private:
  long long CachedSecond = -1;
  CDate CachedDate;
};

#endif
