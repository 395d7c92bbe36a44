// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace linkwerk {

unsigned workerCount(unsigned requested) {
    if (requested > 0)
        return requested;
    // The cores this process may run on (taskset, a container's share), not every core
    // of the machine: more workers than that only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    // hardware_concurrency() may return 0 when the count is unknown; the result must stay at least
    // 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work, const Progress& progress) {
    if (count == 0)
        return !progress || progress(0, 0);
    // Never more threads than items: 3 items on 8 cores start 3 threads.
    const std::size_t n = std::min<std::size_t>(workerCount(threads), count);

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    // Both are guarded by mutex. running starts at n, before any thread exists, so the wait below
    // cannot end early.
    std::size_t done = 0, running = n;

    const auto worker = [&] {
        for (;;) {
            if (stop.load(std::memory_order_relaxed))
                break;
            // The atomic add hands each index to one worker only; next may end up to n past count.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                break;
            work(i);
            std::lock_guard lock(mutex);
            ++done;
        }
        std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    };

    std::vector<std::thread> pool;
    pool.reserve(n);
    for (std::size_t t = 0; t < n; ++t)
        pool.emplace_back(worker);

    bool completed = true;
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // Wakes when a worker ends, or after 40 ms to report progress.
            changed.wait_for(lock, std::chrono::milliseconds(40));
            if (!progress || stop.load())
                continue;
            const std::size_t now = done;
            // Unlocked during the callback, so that workers can go on counting finished items.
            lock.unlock();
            const bool goOn = progress(now, count);
            lock.lock();
            if (!goOn)
                stop.store(true);
        }
        // Counts items, not stop: with 4 items already under way on 4 threads, a cancel still
        // returns true.
        completed = done == count;
    }
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : pool)
        t.join();
    if (completed && progress)
        progress(count, count);
    return completed;
}

} // namespace linkwerk
