/*
 * Hands one job at a time to a fixed set of waiting threads and to the caller, and returns once
 * they have all done it. mutex_ guards the state they share: run() raises round_ to start the
 * helpers, and the last to finish brings busy_ to 0.
 */
#include "edit/run/thread_crew.h"

namespace edit {

ThreadCrew::ThreadCrew(unsigned helpers) {
    for (unsigned t = 1; t <= helpers; ++t) {
        threads_.emplace_back([this, t] { serve(t); });
    }
}

ThreadCrew::~ThreadCrew() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void ThreadCrew::run(const std::function<void(unsigned)>& job) {
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        busy_ = threads_.size();
        ++round_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
}

void ThreadCrew::serve(unsigned t) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // A helper that comes here only after run() has raised round_ from 0 to 1 still sees 1 !=
        // 0 and takes the job; with `seen` set it does not take it twice.
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) {
            return;
        }
        seen = round_;
        const std::function<void(unsigned)>& job = *job_;
        lock.unlock();
        job(t);
        lock.lock();
        if (--busy_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace edit
