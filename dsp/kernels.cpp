/*
 * Gathers four separately chosen inner loops into one Kernel, positionally in field order.
 */
#include "dsp/kernels.h"

namespace dsp {

Kernel plainKernel() {
    // Each variant list must keep its plain version first.
    return {kernels::firVariants().front().run, kernels::shiftVariants().front().run,
            kernels::deinterleaveVariants().front().run, kernels::toS16Variants().front().run};
}

Kernel bestKernel() {
    return {kernels::fir(), kernels::shift(), kernels::deinterleave(), kernels::toS16()};
}

}  // namespace dsp
