#pragma once
// Runs independent jobs on every hardware thread; used to prepare the corpora, not to measure.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// Calls job(0) .. job(count - 1), each exactly once, in no particular order, and returns when all
// are done. Rethrows the first exception a job threw; the jobs not yet started are then skipped.
template <typename Job> void ParallelFor(std::size_t count, const Job& job) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                failure = failure ? failure : std::current_exception();
                next = count;
            }
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back(work);
    }
    threads.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace bench
