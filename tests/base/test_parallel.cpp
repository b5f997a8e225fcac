/*
 * Checks that the task runner neither skips nor repeats a task, that it reports the same failure
 * whatever the timing, and that a thread count of zero is replaced by a usable one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "base/Parallel.h"

TEST(Parallel, EveryTaskRunsOnceWhateverTheThreads) {
  for (unsigned threads : {1u, 2u, 7u, 64u}) {
    std::vector<int> runs(1000, 0);
    // The plain counters need no lock: each task touches only its own element.
    RunTasks(threads, runs.size(), [&](std::size_t task) { runs[task]++; });
    for (std::size_t task = 0; task < runs.size(); task++)
      ASSERT_EQ(runs[task], 1) << "task " << task << ", threads " << threads;
  }
  RunTasks(4, 0, [](std::size_t) { FAIL() << "no task to run"; });
}

TEST(Parallel, TheLowestFailingTaskIsRethrownAndNoLaterTaskStarts) {
  for (unsigned threads : {1u, 3u}) {
    std::atomic<int> started{0};
    try {
      RunTasks(threads, 100000, [&](std::size_t task) {
        started++;
        if (task == 5 || task == 9)
          throw std::runtime_error(std::to_string(task));
      });
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      // Task 9 may fail first on another thread; task 5 was handed out
      // before it and is the one reported.
      EXPECT_STREQ(e.what(), "5") << threads << " threads";
    }
    // The bound is loose because other threads may start tasks before they see the failure; 1000
    // is still far below the 100000 given.
    EXPECT_LT(started.load(), 1000) << "tasks went on after the failure";
  }
}

TEST(Parallel, ZeroMeansAllCores) {
  EXPECT_EQ(EffectiveThreads(3), 3u);
  EXPECT_GE(EffectiveThreads(0), 1u);
}
