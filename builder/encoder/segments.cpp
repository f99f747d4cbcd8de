/*
 * Cuts a range into segments and parses them on several threads, giving the spans in input order.
 * Workers draw segment numbers from a shared counter and write each result to that segment's own
 * slot, while the calling thread waits in Watch and passes progress on. The first failure is kept
 * and raises a stop flag, which ends the other parses at their next progress report. The workers
 * have to be joined before the failure or the results are read, as both are then read without the
 * lock.
 */
#include "builder/encoder/segments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace encoder {

namespace {

// New byte counts do not wake Watch, so this bounds how long it sleeps before looking at them.
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

// The cores this process may run on: threads beyond them only take turns on the same cores, each
// pushing the others' tables out of the caches.
unsigned CoresAvailable() {
#if defined(__linux__)
    cpu_set_t cores;
    // This fails where the system has more processors than cpu_set_t can hold; the count below
    // then serves, which may be 0 when unknown.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Set by each worker thread for itself and never cleared, as the thread ends with its work.
thread_local bool onSegmentWorker = false;

// Thrown inside a parse to end it once another thread has failed.
struct Cancelled {};

// What the threads share while they take segments in turn.
class SegmentJobs {
  public:
    SegmentJobs(std::span<const std::uint8_t> input, Segment range, std::uint32_t segmentBytes,
                const SegmentParser& parse)
        : input_(input), parse_(parse), segments_(SplitIntoSegments(range, segmentBytes)),
          results_(segments_.size()) {}

    void Work();
    // Waits for the workers, reporting progress meanwhile.
    void Watch(const ParseProgress& progress);
    void Fail(std::exception_ptr error);
    void RethrowFailure() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }
    SpanList Join() const;
    std::size_t Count() const { return segments_.size(); }

  private:
    void Parse(std::size_t index);

    std::span<const std::uint8_t> input_;
    const SegmentParser& parse_;
    std::vector<Segment> segments_;
    // Sized once and never resized, so workers can fill different slots without the lock.
    std::vector<SpanList> results_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<std::uint64_t> parsed_ = 0;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t finished_ = 0; // guarded by mutex_
    std::exception_ptr failure_;
};

void SegmentJobs::Work() {
    try {
        // Each increment hands out an index once; those past the end just stop the worker.
        for (std::size_t index = next_++; index < segments_.size() && !stop_; index = next_++) {
            Parse(index);
        }
    } catch (const Cancelled&) {
    } catch (...) {
        Fail(std::current_exception());
    }
}

void SegmentJobs::Parse(std::size_t index) {
    const Segment& segment = segments_[index];
    std::uint32_t reported = 0;
    auto progress = [&](std::uint32_t done) {
        // Throwing from the progress call is the one way to leave a parse midway. The flag is
        // raised only after a failure is stored, so Work can drop Cancelled without losing the
        // cause.
        if (stop_) {
            throw Cancelled{};
        }
        parsed_ += done - reported;
        reported = done;
    };
    std::span<const std::uint8_t> window = input_.first(segment.end);
    results_[index] = parse_(window, segment.begin, progress);
    // Adds what the parser left unreported: a segment of 100000 bytes last reported at 65536 adds
    // 34464.
    parsed_ += segment.end - segment.begin - reported;
    std::lock_guard lock(mutex_);
    ++finished_;
    changed_.notify_all();
}

void SegmentJobs::Fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = error;
    }
    stop_ = true;
    changed_.notify_all();
}

void SegmentJobs::Watch(const ParseProgress& progress) {
    std::unique_lock lock(mutex_);
    std::uint64_t reported = 0;
    while (finished_ < segments_.size() && !stop_) {
        changed_.wait_for(lock, kProgressPeriod);
        std::uint64_t parsed = parsed_;
        if (progress && parsed != reported && !stop_) {
            reported = parsed;
            // The lock is released so that workers can finish segments during the callback, and
            // because Fail takes the same mutex.
            lock.unlock();
            try {
                progress(static_cast<std::uint32_t>(parsed));
            } catch (...) {
                Fail(std::current_exception());
            }
            lock.lock();
        }
    }
}

SpanList SegmentJobs::Join() const {
    SpanList joined;
    for (const SpanList& spans : results_) {
        for (const Span& span : spans) {
            AppendSpan(joined, span);
        }
    }
    return joined;
}

} // namespace

bool OnSegmentWorker() {
    return onSegmentWorker;
}

std::vector<Segment> SplitIntoSegments(Segment range, std::uint32_t segmentBytes) {
    std::vector<Segment> segments;
    for (std::uint32_t begin = range.begin; begin < range.end;) {
        // Taking the minimum of the lengths avoids overflow near the top of the 32-bit range. A
        // range of 0 to 10 in segments of 4 gives 0 to 4, 4 to 8 and 8 to 10.
        std::uint32_t end = begin + std::min(range.end - begin, segmentBytes);
        segments.push_back({begin, end});
        begin = end;
    }
    return segments;
}

SpanList ParseSegments(std::span<const std::uint8_t> input, Segment range,
                       std::uint32_t segmentBytes, const SegmentParser& parse, unsigned threads,
                       const ParseProgress& progress) {
    // A range that fits one segment is parsed on the calling thread, with no worker started and
    // progress passed straight through.
    if (range.end - range.begin <= segmentBytes) {
        return parse(input.first(range.end), range.begin, progress);
    }
    SegmentJobs jobs(input, range, segmentBytes, parse);
    if (threads == 0) {
        threads = CoresAvailable();
    }
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, jobs.Count()); ++t) {
        try {
            workers.emplace_back([&jobs] {
                onSegmentWorker = true;
                jobs.Work();
            });
        } catch (...) {
            // Threads already started must still be joined, since destroying a joinable
            // std::thread ends the program. The error is therefore stored here and rethrown after
            // the joins.
            jobs.Fail(std::current_exception());
            break;
        }
    }
    jobs.Watch(progress);
    for (std::thread& worker : workers) {
        worker.join();
    }
    jobs.RethrowFailure();
    return jobs.Join();
}

} // namespace encoder
