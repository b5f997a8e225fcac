// Work spread over several threads. Results never depend on the number of
// threads: the work is cut into tasks fixed by the caller (never by the
// number of threads), each task writes only its own part of the result, and
// whatever the tasks combine is combined afterwards in task order.
#ifndef ELORATE_PARALLEL_H
#define ELORATE_PARALLEL_H

#include <cstddef>
#include <functional>

// The number of threads a setting asks for: the setting itself, or all the
// machine's cores for 0 (at least 1).
unsigned EffectiveThreads(unsigned setting);

// Runs work(task) for every task in [0, tasks) on at most `threads` threads
// (the calling one among them; 1 runs every task in order on the calling
// thread). Tasks are handed out in increasing order. When a task throws,
// no task is started after it, and once all running tasks have ended the
// exception of the lowest-numbered task that threw is rethrown.
void RunTasks(unsigned threads, std::size_t tasks,
              const std::function<void(std::size_t task)>& work);

#endif
