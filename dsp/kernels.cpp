/*
 * Bundles four inner loops into one set: the first variant of each list, or the one each selector
 * returns.
 */
#include "dsp/kernels.h"

namespace dsp {

Kernel plainKernel() {
    return {kernels::firVariants().front().run, kernels::rotateVariants().front().run,
            kernels::deinterleaveVariants().front().run, kernels::toS16Variants().front().run};
}

Kernel bestKernel() {
    return {kernels::fir(), kernels::rotate(), kernels::deinterleave(), kernels::toS16()};
}

}  // namespace dsp
