#include "platform/threads/threads.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Job {
    int id;
    ThreadFunction fn;
    void *data;
};

struct Pool {
    std::mutex lock;
    std::condition_variable changed;  // a job was queued or finished, or the pool is closing
    std::deque<Job> queue;
    std::map<int, bool> finished;  // function id -> has returned
    std::map<int, int> results;    // function id -> its return value
    bool closing = false;
    int nextFunctionId = 1;
    std::vector<std::thread> workers;

    void Work() {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            changed.wait(g, [this] { return closing || !queue.empty(); });
            // The wait ends with an empty queue only when closing is set, so queued jobs still run
            // after closing.
            if (queue.empty()) return;  // closing, nothing left to run
            Job job = queue.front();
            queue.pop_front();
            // The lock is open while the function runs, so other jobs can be queued, started and
            // waited for meanwhile.
            g.unlock();
            int result = job.fn(job.data);
            g.lock();
            finished[job.id] = true;
            results[job.id] = result;
            // Waiters and idle workers sleep on the same condition, so waking just one could wake
            // the wrong one.
            changed.notify_all();
        }
    }
};

struct Registry {
    std::mutex lock;
    std::map<int, std::shared_ptr<Pool>> pools;
    int nextHandle = 1;
};

Registry &Pools() {
    static Registry registry;
    return registry;
}

std::shared_ptr<Pool> FindPool(int handle) {
    Registry &r = Pools();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.pools.find(handle);
    return it == r.pools.end() ? nullptr : it->second;
}

// A joinable std::thread must not be destroyed, and the workers use the pool through a raw
// pointer, so they must be joined before the pool goes.
void StopWorkers(Pool &pool) {
    {
        std::lock_guard<std::mutex> g(pool.lock);
        pool.closing = true;
    }
    pool.changed.notify_all();
    for (std::thread &t : pool.workers) t.join();
    pool.workers.clear();
}

}  // namespace

int NewThreadPool(int threads, int *pool) {
    if (!pool || threads < 1) return kThreadPoolBadArgument;
    auto p = std::make_shared<Pool>();
    try {
        for (int i = 0; i < threads; ++i) p->workers.emplace_back([raw = p.get()] { raw->Work(); });
    } catch (const std::system_error &) {
        // Ends the workers that did start. The pool has no handle yet, so no other call can reach
        // it.
        StopWorkers(*p);
        return kThreadPoolNoResources;
    }
    Registry &r = Pools();
    std::lock_guard<std::mutex> g(r.lock);
    int handle = r.nextHandle++;
    r.pools.emplace(handle, std::move(p));
    *pool = handle;
    return kThreadPoolOk;
}

int ScheduleThreadFunction(int pool, ThreadFunction fn, void *data, int *functionId) {
    std::shared_ptr<Pool> p = FindPool(pool);
    if (!p) return kThreadPoolBadHandle;
    if (!fn || !functionId) return kThreadPoolBadArgument;
    {
        std::lock_guard<std::mutex> g(p->lock);
        // Catches a call that found the pool just before DiscardThreadPool took its handle away.
        if (p->closing) return kThreadPoolBadHandle;
        int id = p->nextFunctionId++;
        // Written under the pool's lock, which the worker takes before it runs the function.
        *functionId = id;
        p->finished[id] = false;
        p->queue.push_back(Job{id, fn, data});
    }
    p->changed.notify_all();
    return kThreadPoolOk;
}

int WaitForThreadFunction(int pool, int functionId, int *result) {
    std::shared_ptr<Pool> p = FindPool(pool);
    if (!p) return kThreadPoolBadHandle;
    std::unique_lock<std::mutex> g(p->lock);
    auto it = p->finished.find(functionId);
    if (it == p->finished.end()) return kThreadPoolUnknownFunction;
    // Both maps are written under the lock before the worker notifies, so a finished function has
    // its result in place.
    p->changed.wait(g, [&] { return p->finished[functionId]; });
    if (result) *result = p->results[functionId];
    return kThreadPoolOk;
}

int DiscardThreadPool(int pool) {
    std::shared_ptr<Pool> p;
    {
        // The registry lock covers only the removal. Holding it while joining would block a
        // running job that itself calls into any pool.
        Registry &r = Pools();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.pools.find(pool);
        if (it == r.pools.end()) return kThreadPoolBadHandle;
        p = std::move(it->second);
        r.pools.erase(it);
    }
    // The workers drain the queue before they see the pool closing and return.
    StopWorkers(*p);
    return kThreadPoolOk;
}
