// Orders indices by the values they point to in an array, the larger first.
#ifndef ELORATE_CINDIRECTCOMPARE_H
#define ELORATE_CINDIRECTCOMPARE_H

template <class T>
class CIndirectCompare {
 public:
  explicit CIndirectCompare(const T* values) : pValue(values) {}
  bool operator()(int a, int b) const { return pValue[a] > pValue[b]; }

 private:
  const T* pValue;
};

#endif
