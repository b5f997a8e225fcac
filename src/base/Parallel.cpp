/*
 * Runs numbered tasks on the calling thread and on helpers that share one counter. Each thread
 * takes the next number until none is left or a task has failed. The caller joins the helpers
 * before it rethrows, because they use its local variables by reference.
 */
#include "base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned EffectiveThreads(unsigned setting) {
  if (setting != 0) return setting;
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunTasks(unsigned threads, std::size_t tasks,
              const std::function<void(std::size_t task)>& work) {
  // With 8 threads and 3 tasks there are 3 workers: the caller and two helpers.
  const std::size_t workers = std::min<std::size_t>(threads, tasks);
  if (workers <= 1) {
    for (std::size_t task = 0; task < tasks; task++) work(task);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure;
  std::size_t failedTask = tasks;
  std::exception_ptr exception;
  auto runTasks = [&] {
    for (;;) {
      if (failed.load(std::memory_order_acquire)) return;
      const std::size_t task = next.fetch_add(1);
      if (task >= tasks) return;
      try {
        work(task);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure);
        // Tasks running at the same time may fail in any order; the lowest number decides which
        // exception is kept.
        if (task < failedTask) {
          failedTask = task;
          exception = std::current_exception();
        }
        failed.store(true, std::memory_order_release);
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(workers - 1);
  // A thread the system refuses leaves its share to the threads started.
  try {
    for (std::size_t i = 1; i < workers; i++) helpers.emplace_back(runTasks);
  } catch (const std::system_error&) {
  }
  runTasks();
  for (std::thread& helper : helpers) helper.join();
  if (exception) std::rethrow_exception(exception);
}
