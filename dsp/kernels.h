// The inner loops a channel runs, as one set: each the fastest variant this processor has (the
// kernels/ room, where each operation's variants are tested against its plain version), or the
// plain ones, which the chain's own tests compare with.
#pragma once

#include "kernels/deinterleave.h"
#include "kernels/fir.h"
#include "kernels/shift.h"
#include "kernels/to_s16.h"

namespace dsp {

using kernels::FIR_PADDING;
using ShiftKernel = kernels::ShiftKernel;

struct Kernel {
    kernels::FirKernel fir;
    kernels::ShiftKernel shift;
    kernels::DeinterleaveKernel deal;
    kernels::ToS16Kernel samples;
};

Kernel plainKernel();
Kernel bestKernel();

}  // namespace dsp
