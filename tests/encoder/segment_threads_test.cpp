// With no thread count given, segments are parsed on no more threads than the cores the process
// may run on: more would only take turns on them.
#include "builder/encoder/segments.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>
#include <vector>

namespace encoder_test {
namespace {

// The threads that parse the segments of an input, with the calling thread held to cores; each
// parse takes long enough that every thread started gets a segment.
std::set<std::thread::id> ParsingThreads(unsigned cores) {
    cpu_set_t allowed;
    EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(cores); ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &held);
            ++taken;
        }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof held, &held), 0);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    auto parse = [&](std::span<const std::uint8_t>, std::uint32_t, const encoder::ParseProgress&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        return encoder::SpanList{};
    };
    std::vector<std::uint8_t> input(8 * 1024);
    encoder::ParseSegments(input, {0, 8 * 1024}, 1024, parse, 0, {});
    EXPECT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    return threads;
}

TEST(SegmentThreadsTest, DefaultTakesOneThreadPerCoreAllowed) {
    EXPECT_EQ(ParsingThreads(1).size(), 1u);
    unsigned two = std::min(2u, std::thread::hardware_concurrency());
    std::size_t threads = ParsingThreads(two).size();
    EXPECT_GE(threads, 1u);
    EXPECT_LE(threads, two);
}

} // namespace
} // namespace encoder_test
