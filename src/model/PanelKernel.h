// The inner kernel of the dense matrix code: sixteen independent running
// sums of products, one per column of a panel stored interleaved (element k
// of column r at panel[k * PanelWidth + r]), so that the loop runs over
// contiguous memory and every sum stays in a register.
#ifndef ELORATE_PANELKERNEL_H
#define ELORATE_PANELKERNEL_H

#include <cstddef>

enum { PanelWidth = 16 };

enum class PanelOp { Add, Subtract };

namespace panel_detail {
template <PanelOp Op>
inline void Step(double& sum, double element, double factor) {
  if constexpr (Op == PanelOp::Add)
    sum += element * factor;
  else
    sum -= element * factor;
}
}  // namespace panel_detail

// For every column r of the panel, sum[r] += panel(k, r) a[k] (or -=, with
// PanelOp::Subtract) for k = first, first + step, ... (count terms), the
// terms taken one by one in that order.
template <PanelOp Op>
inline void AccumulatePanel(double* sum, const double* a, const double* panel,
                            int first, int count, int step) {
  using panel_detail::Step;
  double s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
  double s4 = sum[4], s5 = sum[5], s6 = sum[6], s7 = sum[7];
  double s8 = sum[8], s9 = sum[9], s10 = sum[10], s11 = sum[11];
  double s12 = sum[12], s13 = sum[13], s14 = sum[14], s15 = sum[15];
  for (int i = 0, k = first; i < count; i++, k += step) {
    const double x = a[k];
    const double* p = panel + size_t(k) * PanelWidth;
    Step<Op>(s0, p[0], x), Step<Op>(s1, p[1], x);
    Step<Op>(s2, p[2], x), Step<Op>(s3, p[3], x);
    Step<Op>(s4, p[4], x), Step<Op>(s5, p[5], x);
    Step<Op>(s6, p[6], x), Step<Op>(s7, p[7], x);
    Step<Op>(s8, p[8], x), Step<Op>(s9, p[9], x);
    Step<Op>(s10, p[10], x), Step<Op>(s11, p[11], x);
    Step<Op>(s12, p[12], x), Step<Op>(s13, p[13], x);
    Step<Op>(s14, p[14], x), Step<Op>(s15, p[15], x);
  }
  const double t[PanelWidth] = {s0, s1, s2,  s3,  s4,  s5,  s6,  s7,
                                s8, s9, s10, s11, s12, s13, s14, s15};
  for (int r = 0; r < PanelWidth; r++) sum[r] = t[r];
}

#endif
