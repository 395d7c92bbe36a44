// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace linkwerk {

unsigned coresAllowed() {
    // The cores this process may run on (taskset, a container's share), not every core
    // of the machine: more workers than that only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {
std::atomic<unsigned> chosenJobs{0};
} // namespace

void setJobs(unsigned n) {
    chosenJobs.store(std::min(n, kMaxJobs));
}

unsigned jobs() {
    const unsigned chosen = chosenJobs.load();
    return chosen > 0 ? chosen : std::min(coresAllowed(), kStartJobsLimit);
}

unsigned workerCount(unsigned requested) {
    return requested > 0 ? std::min(requested, kMaxJobs) : jobs();
}

bool forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work, const Progress& progress) {
    if (count == 0)
        return !progress || progress(0, 0);
    const std::size_t n = std::min<std::size_t>(workerCount(threads), count);

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0, running = 0;

    const auto worker = [&] {
        for (;;) {
            if (stop.load(std::memory_order_relaxed))
                break;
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

    // A thread that cannot start (no memory for its stack, the user's limit of
    // processes) leaves its share to those that did. The pool is destroyed, and so
    // joined, before anything it refers to.
    std::vector<std::jthread> pool;
    try {
        pool.reserve(n);
    } catch (const std::exception&) {
    }
    for (std::size_t t = 0; t < n && pool.size() < pool.capacity(); ++t) {
        try {
            {
                std::lock_guard lock(mutex);
                ++running;
            }
            pool.emplace_back(worker);
        } catch (const std::exception&) {
            std::lock_guard lock(mutex);
            --running;
            break;
        }
    }

    bool completed = true;
    if (pool.empty()) {
        // Not one could start: the calling thread does the work itself, telling the
        // progress between the items.
        auto last = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            const auto now = std::chrono::steady_clock::now();
            if (progress && now - last >= std::chrono::milliseconds(40)) {
                last = now;
                if (!progress(i, count))
                    return false;
            }
            work(i);
        }
    } else {
        std::unique_lock lock(mutex);
        while (running > 0) {
            changed.wait_for(lock, std::chrono::milliseconds(40));
            if (!progress || stop.load())
                continue;
            const std::size_t now = done;
            lock.unlock();
            const bool goOn = progress(now, count);
            lock.lock();
            if (!goOn)
                stop.store(true);
        }
        completed = done == count;
    }
    pool.clear();
    if (completed && progress)
        progress(count, count);
    return completed;
}

} // namespace linkwerk
