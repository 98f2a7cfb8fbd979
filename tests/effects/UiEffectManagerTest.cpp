// The process-wide manager: one object for every thread, effect objects made and released.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "effects/IUiEffectManagerImpl.h"

namespace {

class CQuietCallBack : public IUIEffectCallBack {
public:
    void OnTransitionBegin(void*, int) override { ++nEvents; }
    void OnTransitionEnd(void*, int) override { ++nEvents; }
    void OnTransitionFrame() override { ++nEvents; }
    int nEvents = 0;
};

}  // namespace

TEST(UiEffectManagerTest, OneManagerForEveryThreadMadeOnFirstUse) {
    IUiEffectManagerImpl::ReleaseInstance();  // start from no manager, so the threads race to make it
    std::vector<IUiEffectManagerImpl*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            seen[i] = IUiEffectManagerImpl::GetInstance();
            IUIEffect* effect = seen[i]->CreateEffect();
            seen[i]->ReleaseEffect(&effect);
        });
    }
    for (std::thread& t : threads) t.join();
    for (IUiEffectManagerImpl* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(IUiEffectManagerImpl::GetInstance(), seen[0]);
}

TEST(UiEffectManagerTest, EffectsAreNewEmptyObjectsReleasedToNull) {
    IUiEffectManagerImpl* manager = IUiEffectManagerImpl::GetInstance();
    IUIEffect* first = manager->CreateEffect();
    IUIEffect* second = manager->CreateEffect();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    CQuietCallBack callback;
    EXPECT_EQ(first->RunTransitions(&callback), 1);
    EXPECT_EQ(callback.nEvents, 0);
    EXPECT_EQ(first->ClearTransitions(), 0);

    manager->ReleaseEffect(&first);
    EXPECT_EQ(first, nullptr);
    manager->ReleaseEffect(&first);  // already null: nothing happens
    manager->ReleaseEffect(nullptr);

    // An effect outlives the manager that made it and is released by the next one.
    IUiEffectManagerImpl::ReleaseInstance();
    IUiEffectManagerImpl::GetInstance()->ReleaseEffect(&second);
    EXPECT_EQ(second, nullptr);
}
