/*
 * Finds a player's number by name in an open-addressing hash table with linear probing. Find first
 * has Update take in names appended since the last call, then probes, and appends an unknown name
 * to the caller's list. Slots refer to names by position, so the calls must share one list.
 */
#include "results/CPlayerIndex.h"

#include <functional>

uint64_t CPlayerIndex::HashOf(std::string_view name) {
  return uint64_t(std::hash<std::string_view>()(name));
}

void CPlayerIndex::Rebuild(const std::vector<std::string>& names) {
  vSlot.clear();
  Indexed = 0;
  fValid = true;
  Update(names);
}

void CPlayerIndex::Forget() { fValid = false; }

void CPlayerIndex::Update(const std::vector<std::string>& names) {
  // Rebuild calls back here, but with fValid set and Indexed 0, so the recursion ends there.
  if (!fValid || names.size() < Indexed) return Rebuild(names);
  Grow(names, names.size());
  for (; Indexed < names.size(); Indexed++) Insert(names, Indexed);
}

CPlayerIndex::Slot& CPlayerIndex::Locate(
    std::string_view name, uint64_t hash,
    const std::vector<std::string>& names) {
  const std::size_t mask = vSlot.size() - 1;
  const uint32_t tag = uint32_t(hash >> 32);
  // The probe ends because Grow leaves at least half the slots empty.
  for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
    Slot& slot = vSlot[i];
    if (slot.Number == 0) return slot;
    if (slot.Hash == tag && names[slot.Number - 1] == name) return slot;
  }
}

// A later number of the same name takes the slot over.
void CPlayerIndex::Insert(const std::vector<std::string>& names,
                          std::size_t number) {
  const uint64_t hash = HashOf(names[number]);
  Slot& slot = Locate(names[number], hash, names);
  slot.Number = uint32_t(number + 1);
  slot.Hash = uint32_t(hash >> 32);
}

// Room for count names; a larger table takes every indexed name again.
void CPlayerIndex::Grow(const std::vector<std::string>& names,
                        std::size_t count) {
  if (!vSlot.empty() && 2 * count <= vSlot.size()) return;
  // 32 names still fit 64 slots; a 33rd needs 66, so the size doubles to 128.
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  std::vector<Slot> old(size);
  old.swap(vSlot);
  for (const Slot& slot : old)
    if (slot.Number != 0) {
      const std::size_t mask = vSlot.size() - 1;
      const uint64_t hash = HashOf(names[slot.Number - 1]);
      // Indexed names are distinct, so the first empty slot will do without comparing.
      std::size_t i = std::size_t(hash) & mask;
      while (vSlot[i].Number != 0) i = (i + 1) & mask;
      vSlot[i] = slot;
    }
}

unsigned CPlayerIndex::Find(std::string_view name,
                            std::vector<std::string>& names) {
  Update(names);
  const uint64_t hash = HashOf(name);
  if (!vSlot.empty()) {
    const Slot& slot = Locate(name, hash, names);
    if (slot.Number != 0) return slot.Number - 1;
  }
  const std::size_t number = names.size();
  Grow(names, number + 1);
  // Must precede Insert, which reads the name from the list.
  names.emplace_back(name);
  Insert(names, number);
  Indexed = names.size();
  return unsigned(number);
}
