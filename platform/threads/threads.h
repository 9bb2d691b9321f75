#pragma once
// A small pool of worker threads for the few jobs that run beside the event-loop thread.
// Pools are named by integer handles that are never reused while the process lives; a dead or
// foreign handle makes every call return kThreadPoolBadHandle and change nothing.

// The shape of a function a pool runs: it gets the data pointer it was scheduled with.
using ThreadFunction = int (*)(void *data);

enum ThreadPoolStatus {
    kThreadPoolOk = 0,
    kThreadPoolBadHandle = -1,        // no such pool (never made, or already discarded)
    kThreadPoolBadArgument = -2,      // null function, null output, thread count below 1
    kThreadPoolNoResources = -3,      // the system refused a thread
    kThreadPoolUnknownFunction = -4,  // no such scheduled function in this pool
};

// Makes a pool of `threads` workers (the panel uses one); the handle goes to *pool.
int NewThreadPool(int threads, int *pool);

// Schedules fn(data) on the pool. The function id (never 0) is written to *functionId before
// the function can start, so the function may read it at once. Functions run in the order in
// which they were scheduled, each on one of the pool's workers.
int ScheduleThreadFunction(int pool, ThreadFunction fn, void *data, int *functionId);

// Waits until the scheduled function has returned; its return value goes to *result (may be
// null). Waiting again on a function that has returned gives the same value at once.
int WaitForThreadFunction(int pool, int functionId, int *result);

// Discards the pool: waits until every function scheduled on it has run and returned, then
// ends its workers. Must not be called from one of the pool's own functions.
int DiscardThreadPool(int pool);
