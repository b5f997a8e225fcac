// A small owning list of child interfaces, kept in insertion order.
#ifndef ELORATE_CLIST_H
#define ELORATE_CLIST_H

#include <cstddef>
#include <vector>

template <class T>
class CList {
 public:
  void Add(const T& value) { vItem.push_back(value); }
  void RemoveAt(std::size_t i) { vItem.erase(vItem.begin() + i); }
  T& At(std::size_t i) { return vItem[i]; }
  std::size_t GetSize() const { return vItem.size(); }
  void Reset() { vItem.clear(); }

 private:
  std::vector<T> vItem;
};

#endif
