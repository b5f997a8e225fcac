// The Seven Tag Roster of one PGN game: Event, Site, Date, Round, White,
// Black and Result. Texts are kept in fixed fields and cut to fit.
#ifndef ELORATE_CSTR_H
#define ELORATE_CSTR_H

#include "results/CDate.h"

class CSTR {
 public:
  enum { NameSize = 64, RoundSize = 32 };

  CSTR() { Reset(); }

  // Empties the texts, dates the record today, result unknown (3), and
  // forgets which tags were read.
  void Reset();

  // Notes that the record has read a tag (a tag number of CPGN), and tells
  // whether it has.
  void Hold(int tag) { HeldTags |= 1u << tag; }
  bool Holds(int tag) const { return tag >= 0 && (HeldTags >> tag & 1u) != 0; }

  void SetEvent(const char* text) { Copy(szEvent, NameSize, text); }
  void SetSite(const char* text) { Copy(szSite, NameSize, text); }
  void SetDate(const CDate& d) { date = d; }
  void SetRound(const char* text) { Copy(szRound, RoundSize, text); }
  void SetWhite(const char* text) { Copy(szWhite, NameSize, text); }
  void SetBlack(const char* text) { Copy(szBlack, NameSize, text); }
  void SetResult(int result) { Result = result; }

  const char* GetEvent() const { return szEvent; }
  const char* GetSite() const { return szSite; }
  const CDate& GetDate() const { return date; }
  const char* GetRound() const { return szRound; }
  const char* GetWhite() const { return szWhite; }
  const char* GetBlack() const { return szBlack; }
  int GetResult() const { return Result; }

 private:
  char szEvent[NameSize];
  char szSite[NameSize];
  CDate date;
  char szRound[RoundSize];
  char szWhite[NameSize];
  char szBlack[NameSize];
  int Result;
  unsigned HeldTags;
  CTodayCache today;  // every record starts from today's date

  // Copies at most size - 1 bytes of text, always zero-terminated.
  static void Copy(char* field, int size, const char* text);
};

#endif
