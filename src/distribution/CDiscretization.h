// A regular grid of Size points over [Min, Max]: point j stands at the
// centre of cell j of Size equal cells.
#ifndef ELORATE_CDISCRETIZATION_H
#define ELORATE_CDISCRETIZATION_H

class CDiscretization {
 public:
  CDiscretization(int size, double min, double max)
      : Size(size), Min(min), Max(max) {}
  virtual ~CDiscretization() = default;

  int GetSize() const { return Size; }
  double GetMin() const { return Min; }
  double GetMax() const { return Max; }
  // Also used for the indices -1 and Size, half a cell outside the interval.
  double IndexToValue(int j) const {
    return Min + (j + 0.5) * (Max - Min) / Size;
  }

 protected:
  int Size;
  double Min;
  double Max;
};

#endif
