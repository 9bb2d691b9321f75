/*
 * Tests the thread pool with two worker functions: one polls a flag until it is told to stop, the
 * other appends to a locked log. The tests watch when ids are stored, the order of execution, the
 * waiting for results and the refusal of bad handles. The records handed to the workers live on
 * the test's stack, so a pool has to be discarded before they go out of scope.
 */
#include "platform/threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The shape the busy state uses: a record with an id that the worker polls until it is cleared.
struct Poller {
    int id = 0;  // written by the scheduling call, read by the function at its start
    std::atomic<bool> stop{false};
    // Starts at -1 so that an id of 0, read too early, can be told from a function that never ran.
    std::atomic<int> firstSeenId{-1};
    std::atomic<int> rounds{0};
    std::atomic<bool> returned{false};
};

int PollUntilCleared(void *data) {
    auto *p = static_cast<Poller *>(data);
    // Taken before anything else, so it shows whether the id was already in place when the
    // function started.
    p->firstSeenId = p->id;
    while (!p->stop.load()) {
        ++p->rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Set last, so finding it true after the discard proves that the discard waited for the
    // function to finish.
    p->returned = true;
    return 0;
}

struct OrderLog {
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};
struct Step {
    OrderLog *log;
    int value;
};

int RecordStep(void *data) {
    auto *s = static_cast<Step *>(data);
    // The pause comes before the lock, giving functions that wrongly ran side by side a chance to
    // log out of order.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> g(s->log->lock);
    s->log->order.push_back(s->value);
    s->log->threads.push_back(std::this_thread::get_id());
    // Ten times the value, so a result cannot be mistaken for the step's own number.
    return s->value * 10;
}

}  // namespace

TEST(ThreadPool, FunctionSeesItsIdAtOnceAndDiscardWaitsForItToReturn) {
    int pool = 0;
    ASSERT_EQ(NewThreadPool(1, &pool), kThreadPoolOk);
    Poller poller;
    // The id goes straight into the record the function reads, as the busy state does it.
    ASSERT_EQ(ScheduleThreadFunction(pool, PollUntilCleared, &poller, &poller.id), kThreadPoolOk);
    int id = poller.id;
    EXPECT_NE(id, 0);
    while (poller.rounds.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(poller.firstSeenId.load(), id);
    // Must come before the discard, which waits for the function: with the flag unset both would
    // wait for ever.
    poller.stop = true;
    ASSERT_EQ(DiscardThreadPool(pool), kThreadPoolOk);
    EXPECT_TRUE(poller.returned.load());
}

TEST(ThreadPool, OneThreadRunsFunctionsInOrderAndWaitGivesResults) {
    int pool = 0;
    ASSERT_EQ(NewThreadPool(1, &pool), kThreadPoolOk);
    OrderLog log;
    std::vector<Step> steps{{&log, 1}, {&log, 2}, {&log, 3}, {&log, 4}};
    std::vector<int> ids(steps.size());
    // Both vectors already have their final size, because pointers to their elements are handed to
    // the pool and growing would move them.
    for (size_t i = 0; i < steps.size(); ++i)
        ASSERT_EQ(ScheduleThreadFunction(pool, RecordStep, &steps[i], &ids[i]), kThreadPoolOk);
    int result = 0;
    // ids[1] belongs to the step with value 2, so the result is 20. The wait does not use the
    // result up.
    ASSERT_EQ(WaitForThreadFunction(pool, ids[1], &result), kThreadPoolOk);
    EXPECT_EQ(result, 20);
    ASSERT_EQ(WaitForThreadFunction(pool, ids[1], &result), kThreadPoolOk) << "a second wait";
    EXPECT_EQ(result, 20);
    // Discarding runs what is still queued before the worker ends.
    ASSERT_EQ(DiscardThreadPool(pool), kThreadPoolOk);
    // The log can be read without its lock since the only worker has ended.
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3, 4}));
    for (auto t : log.threads) EXPECT_EQ(t, log.threads.front());
    EXPECT_NE(log.threads.front(), std::this_thread::get_id());
}

TEST(ThreadPool, DeadOrForeignHandlesAndBadArgumentsChangeNothing) {
    int pool = 0;
    ASSERT_EQ(NewThreadPool(1, &pool), kThreadPoolOk);
    OrderLog log;
    Step step{&log, 5};
    int id = 0;
    EXPECT_EQ(ScheduleThreadFunction(pool, nullptr, &step, &id), kThreadPoolBadArgument);
    EXPECT_EQ(ScheduleThreadFunction(pool, RecordStep, &step, nullptr), kThreadPoolBadArgument);
    EXPECT_EQ(WaitForThreadFunction(pool, 12345, nullptr), kThreadPoolUnknownFunction);
    EXPECT_EQ(ScheduleThreadFunction(pool + 1000, RecordStep, &step, &id), kThreadPoolBadHandle);
    ASSERT_EQ(DiscardThreadPool(pool), kThreadPoolOk);
    EXPECT_EQ(DiscardThreadPool(pool), kThreadPoolBadHandle);
    EXPECT_EQ(ScheduleThreadFunction(pool, RecordStep, &step, &id), kThreadPoolBadHandle);
    EXPECT_EQ(WaitForThreadFunction(pool, 1, nullptr), kThreadPoolBadHandle);
    // The refused calls above were given a valid step, so an empty log shows that none of them
    // queued it.
    EXPECT_TRUE(log.order.empty());
    // A pool needs at least one thread, and a place to store its handle.
    EXPECT_EQ(NewThreadPool(0, &pool), kThreadPoolBadArgument);
    EXPECT_EQ(NewThreadPool(1, nullptr), kThreadPoolBadArgument);

    // A new pool never takes the handle of a discarded one.
    int again = 0;
    ASSERT_EQ(NewThreadPool(1, &again), kThreadPoolOk);
    EXPECT_NE(again, pool);
    EXPECT_EQ(DiscardThreadPool(again), kThreadPoolOk);
}
