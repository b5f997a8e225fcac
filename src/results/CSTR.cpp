/*
 * Empties a game's tag record and copies texts into its fixed fields, cutting those that are too
 * long.
 */
#include "results/CSTR.h"

#include <cstring>

void CSTR::Reset() {
  szEvent[0] = szSite[0] = szRound[0] = szWhite[0] = szBlack[0] = 0;
  date = today.Get();
  Result = 3;
  HeldTags = 0;
}

void CSTR::Copy(char* field, int size, const char* text) {
  // With size 64, a text of 70 bytes keeps 63, leaving room for the zero.
  int length = 0;
  while (length < size - 1 && text[length] != 0) length++;
  std::memcpy(field, text, std::size_t(length));
  field[length] = 0;
}
