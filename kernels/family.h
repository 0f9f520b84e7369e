// A kernel family, the way VOLK dispatches one: its variants, the plain one first and then each
// vector one that this processor runs, the fastest last, chosen once. A family's file lists its
// candidates; this keeps the rest.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

namespace kernels {

template <typename Kernel>
struct Variant {
    std::string_view name;
    Kernel run;
};

// A variant, and whether this processor runs it (nothing: every processor does).
template <typename Kernel>
struct Candidate {
    std::string_view name;
    Kernel run;
    bool (*runs)() = nullptr;
};

// The candidates this processor runs, in the order given.
template <typename Kernel>
std::vector<Variant<Kernel>> runnable(std::initializer_list<Candidate<Kernel>> candidates) {
    std::vector<Variant<Kernel>> variants;
    for (const Candidate<Kernel>& candidate : candidates) {
        if (!candidate.runs || candidate.runs()) {
            variants.push_back({candidate.name, candidate.run});
        }
    }
    return variants;
}

}  // namespace kernels
