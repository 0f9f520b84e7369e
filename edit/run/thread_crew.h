// Threads kept for a whole run, each piece of work handed to all of them at once: threads started
// afresh for every piece came to work one after another, late.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace edit {

class ThreadCrew {
  public:
    // `helpers` threads besides the caller's.
    explicit ThreadCrew(unsigned helpers);
    ~ThreadCrew();
    ThreadCrew(const ThreadCrew&) = delete;
    ThreadCrew& operator=(const ThreadCrew&) = delete;

    // job(t) on every helper t (1 to helpers), job(0) on the caller's; returns when all have
    // done.
    void run(const std::function<void(unsigned)>& job);

  private:
    void serve(unsigned t);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::uint64_t round_ = 0;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace edit
