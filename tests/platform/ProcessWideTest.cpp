// The one pattern behind every process-wide instance: made once under concurrent first use,
// fresh after Reset, replaceable, and destroyed outside its lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ProcessWide.h"

using platform::CProcessWide;
using platform::ProcessWide;

namespace {

struct Counted {
    static std::atomic<int> made;
    static std::atomic<int> destroyed;
    Counted() { ++made; }
    virtual ~Counted() { ++destroyed; }
};
std::atomic<int> Counted::made{0};
std::atomic<int> Counted::destroyed{0};

struct Other : Counted {};

// Asks for the current instance while being destroyed, as a manager whose workers still run does.
struct AsksWhileDying {
    ~AsksWhileDying();
};
CProcessWide<AsksWhileDying>& DyingHolder() {
    return ProcessWide<AsksWhileDying>();
}
std::atomic<AsksWhileDying*> g_seenWhileDying{nullptr};
AsksWhileDying::~AsksWhileDying() {
    g_seenWhileDying = DyingHolder().Get([] { return new AsksWhileDying(); });
}

}  // namespace

TEST(ProcessWide, ConcurrentFirstUseMakesOneInstanceAndResetMakesAFreshOne) {
    CProcessWide<Counted> holder;
    Counted::made = 0;
    Counted::destroyed = 0;
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = holder.Get([] { return new Counted(); }); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Counted::made, 1);
    for (Counted* p : seen) EXPECT_EQ(p, seen.front());

    std::shared_ptr<Counted> kept = holder.Shared([] { return new Counted(); });
    holder.Reset();
    EXPECT_EQ(Counted::destroyed, 0) << "a holder of the old instance keeps it alive";
    Counted* fresh = holder.Get([] { return new Counted(); });
    EXPECT_NE(fresh, kept.get());
    kept.reset();
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(Counted::made, 2);
}

TEST(ProcessWide, ReplaceHandsBackThePreviousInstance) {
    CProcessWide<Counted> holder;
    auto first = std::make_shared<Other>();
    EXPECT_EQ(holder.Replace(first), nullptr);
    EXPECT_EQ(holder.Get([] { return new Counted(); }), first.get())
        << "a replaced instance is not made again";
    auto second = std::make_shared<Counted>();
    EXPECT_EQ(holder.Replace(second), first);
    EXPECT_EQ(holder.Shared([] { return std::make_shared<Other>(); }), second);
}

TEST(ProcessWide, AnInstanceIsDestroyedOutsideTheLock) {
    DyingHolder().Get([] { return new AsksWhileDying(); });
    DyingHolder().Reset();  // would deadlock if the destructor ran under the holder's lock
    EXPECT_NE(g_seenWhileDying.load(), nullptr);
    EXPECT_EQ(&ProcessWide<AsksWhileDying>(), &DyingHolder()) << "one holder per type";
}
