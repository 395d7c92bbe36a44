// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workers.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace linkwerk;

TEST(Workers, EveryItemOnceWithAnyNumberOfThreads) {
    for (const std::size_t count : {0u, 1u, 7u, 1000u}) {
        for (const unsigned threads : {1u, 2u, 8u}) {
            std::vector<std::atomic<int>> seen(count);
            // 99 is none of the counts tried, so even an empty list must report its total of 0
            // through the progress call.
            std::size_t lastDone = 0, lastTotal = 99;
            const bool all = forEachInParallel(
                count, threads, [&](std::size_t i) { seen[i].fetch_add(1); },
                [&](std::size_t done, std::size_t total) {
                    // The counter may not run backwards. It is a plain variable, so this also
                    // relies on progress calls not overlapping.
                    EXPECT_GE(done, lastDone);
                    lastDone = done;
                    lastTotal = total;
                    return true;
                });
            EXPECT_TRUE(all);
            EXPECT_EQ(lastTotal, count);
            EXPECT_EQ(lastDone, count);
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i].load(), 1) << i << " of " << count << ", " << threads;
        }
    }
}

// Progress says stop from the 20th finished item on. Items already running may still end after
// that, so the test asks only for fewer than 10000, not for an exact number.
TEST(Workers, CancelStartsNoFurtherItemAndFinishesThoseStarted) {
    std::atomic<int> started{0}, finished{0};
    const bool all = forEachInParallel(
        10000, 2,
        [&](std::size_t) {
            started.fetch_add(1);
            // Keeps items in flight for a while: a return that did not wait for them would leave
            // started ahead of finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished.fetch_add(1);
        },
        [](std::size_t done, std::size_t) { return done < 20; });
    EXPECT_FALSE(all);
    EXPECT_EQ(started.load(), finished.load());
    EXPECT_LT(finished.load(), 10000);
}

// One worker per core the process may use, at most eight: under `taskset -c 0` that is one.
TEST(Workers, OnePerCoreAllowed) {
    cpu_set_t old;
    ASSERT_EQ(::sched_getaffinity(0, sizeof old, &old), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Picks the first core of the old mask, as core 0 may not be among those allowed.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &old)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // EXPECT, not ASSERT: a failure here must still reach the line restoring the mask, or later
    // tests in this process would stay on one core.
    EXPECT_EQ(workerCount(), 1u);
    // A number asked for outright is taken as it is, even with a single core allowed.
    EXPECT_EQ(workerCount(3), 3u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof old, &old), 0);
    EXPECT_EQ(workerCount(), std::min(8u, static_cast<unsigned>(CPU_COUNT(&old))));
}

// No thread can start (the user's limit of processes is reached): the calling thread does
// every item itself, still telling the progress, and nothing aborts. Run as the user
// nobody in a child, as root is not held to that limit.
TEST(Workers, ThreadsThatCannotStartLeaveTheWorkToTheCallingThread) {
    // Dropped rights and a lowered hard limit cannot be taken back, so a child bears them. Its
    // gtest failures would not reach the parent; exit codes 10 to 13 tell which step failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        // The user changes after the groups, because setgroups and setgid need the rights that
        // setuid gives up.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(10);
        // The limit holds: a thread of our own cannot start either.
        pthread_t probe;
        if (::pthread_create(
                &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
            ::_exit(11);
        // Plain ints will do, since no second thread is expected to touch them.
        std::vector<int> seen(500, 0);
        const auto caller = std::this_thread::get_id();
        bool elsewhere = false;
        std::size_t lastDone = 0;
        const bool all = forEachInParallel(
            seen.size(), 4,
            [&](std::size_t i) {
                ++seen[i];
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
            },
            [&](std::size_t done, std::size_t) {
                lastDone = done;
                return true;
            });
        for (const int s : seen)
            if (s != 1)
                ::_exit(12);
        ::_exit(all && !elsewhere && lastDone == seen.size() ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An uncaught exception from a failed thread start would abort the child, which shows here as
    // a signal; the exit code counts only after a normal end.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
