// Player numbers by name, for finding players among many names quickly.
// The table holds only numbers, in slots found by a hash of the name; the
// names themselves stay in the list of names they index, so the index
// stays valid while that list grows and is never copied. Its order is
// that of the hashes and never shows: only numbers come out.
#ifndef ELORATE_CPLAYERINDEX_H
#define ELORATE_CPLAYERINDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPlayerIndex {
 public:
  // Indexes every name of the list; a name listed more than once stands
  // for its highest number.
  void Rebuild(const std::vector<std::string>& names);
  // Indexes the names appended to the list since it was indexed last, or
  // the whole list after Forget (or when it became shorter).
  void Update(const std::vector<std::string>& names);
  // After any change of the list other than appending names: the next
  // Update indexes it afresh.
  void Forget();

  // The number of the named player; a new name is appended to names, the
  // list indexed, and gets the next number.
  unsigned Find(std::string_view name, std::vector<std::string>& names);

 private:
  struct Slot {
    uint32_t Number = 0;  // the player's number + 1; 0 for an empty slot
    uint32_t Hash = 0;    // the high bits of the name's hash
  };
  std::vector<Slot> vSlot;  // a power of two of them, at most half full
  std::size_t Indexed = 0;  // names of the list in the index
  bool fValid = false;

  static uint64_t HashOf(std::string_view name);
  // The slot of the name, or the empty slot where it would go.
  Slot& Locate(std::string_view name, uint64_t hash,
               const std::vector<std::string>& names);
  void Insert(const std::vector<std::string>& names, std::size_t number);
  void Grow(const std::vector<std::string>& names, std::size_t count);
};

#endif
