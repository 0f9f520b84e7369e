#include "edit/run/thread_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace edit {
namespace {

// Every round runs the job once on each thread, the caller's among them, and returns only when
// all have done: what each wrote is there when run() returns, round after round.
TEST(ThreadCrew, EachRoundRunsOnEveryThreadAndWaitsForAll) {
    for (unsigned helpers : {0u, 1u, 7u}) {
        SCOPED_TRACE(helpers);
        ThreadCrew crew(helpers);
        std::vector<int> marks(helpers + 1, 0);
        std::atomic<unsigned> calls{0};
        for (int round = 1; round <= 200; ++round) {
            crew.run([&](unsigned t) {
                marks[t] = round;
                ++calls;
            });
            for (unsigned t = 0; t <= helpers; ++t) {
                ASSERT_EQ(marks[t], round) << "thread " << t << " had not done round " << round;
            }
        }
        EXPECT_EQ(calls.load(), 200 * (helpers + 1));
    }
}

}  // namespace
}  // namespace edit
