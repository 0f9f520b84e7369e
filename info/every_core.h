// Parts of one pass over a recording read and worked on every core: each thread takes the next
// part as it comes free, and what each gives lands in its part's place, so that the result is the
// same whatever the threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/failure.h"

namespace info {

// `work(p)` for parts [0, parts) on up to `most` threads, this one among them, into a vector of
// their results in order; or the first part's failure.
template <typename Result>
platform::Expected<std::vector<Result>, platform::Failure> onEveryCore(
    std::uint64_t parts, unsigned most,
    const std::function<platform::Expected<Result, platform::Failure>(std::uint64_t)>& work) {
    std::vector<Result> results(parts);
    std::vector<std::optional<platform::Failure>> failed(parts);
    std::atomic<std::uint64_t> next{0};
    auto take = [&] {
        for (std::uint64_t p = next.fetch_add(1); p < parts; p = next.fetch_add(1)) {
            platform::Expected<Result, platform::Failure> result = work(p);
            if (result) {
                results[p] = std::move(*result);
            } else {
                failed[p] = result.error();
            }
        }
    };
    {
        const auto threads = static_cast<unsigned>(std::min<std::uint64_t>(
            parts, std::clamp(std::thread::hardware_concurrency(), 1u, most)));
        std::vector<std::jthread> crew;
        for (unsigned t = 1; t < threads; ++t) {
            crew.emplace_back(take);
        }
        take();
    }
    for (const std::optional<platform::Failure>& failure : failed) {
        if (failure) {
            return *failure;
        }
    }
    return results;
}

}  // namespace info
