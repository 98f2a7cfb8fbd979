// The effect object's contract: what it accepts, the order of its callbacks, the frames it
// writes into the caller's pixels, and what callbacks may do to its queue.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TestPictures.h"
#include "effects/IUiEffectManagerImpl.h"
#include "effects/Pixel.h"

namespace {

using Pixels = std::vector<uint32_t>;

// One caller-side capture: the pixels the kit writes into, and the picture as captured.
struct Capture {
    // The buffer handed to the kit through pBits, into which it writes every frame. Because it is
    // declared before captured, the constructor copies picture into it before captured takes
    // picture by move.
    Pixels pixels;
    Pixels captured;
    // Filled by the constructor; tests that need another key or direction change pKey or bBringIn
    // here before calling AddTransition.
    TransitionParams params;

    Capture(int effect, Pixels picture, int w, int h, int interval = 1) : pixels(picture), captured(std::move(picture)) {
        // The capture's own address is its key, so two captures have different keys unless a test
        // copies one key into the other.
        params.pKey = this;
        params.nWidth = w;
        params.nHeight = h;
        params.pBits = pixels.data();
        params.nEffect = effect;
        params.nFrameInterval = interval;
        // Defaults to bringing the picture in; the taking-out test sets 0 before adding.
        params.bBringIn = 1;
    }
};

// Records every callback and, at every frame, a copy of each started transition's pixels.
class CRecorder : public IUIEffectCallBack {
public:
    // Frame events carry a null key and effect 0, so they only match Count('F') or Count('F',
    // nullptr).
    struct Event {
        char cKind;  // 'B'egin, 'F'rame, 'E'nd
        void* pKey;
        int nEffect;
    };

    // Only a pointer is kept, so the watched buffer must stay at the same address until the run
    // ends. Heap-held captures meet this even when the vector of captures grows.
    void Watch(void* pKey, const Pixels* pPixels) { m_mapWatched[pKey] = pPixels; }

    void OnTransitionBegin(void* pKey, int nEffect) override {
        vecEvents.push_back({'B', pKey, nEffect});
        // Keys in m_setActive have begun and not yet ended. Frames are copied only for these keys,
        // so no snapshot is taken before a begin or after an end.
        m_setActive.insert(pKey);
        if (fnOnBegin) fnOnBegin(pKey);
    }
    void OnTransitionEnd(void* pKey, int nEffect) override {
        vecEvents.push_back({'E', pKey, nEffect});
        m_setActive.erase(pKey);
        if (fnOnEnd) fnOnEnd(pKey);
    }
    void OnTransitionFrame() override {
        vecEvents.push_back({'F', nullptr, 0});
        vecFrameTimes.push_back(std::chrono::steady_clock::now());
        for (void* key : m_setActive) {
            auto it = m_mapWatched.find(key);
            // Copies the whole buffer at each frame, so mapFrames[key] holds one picture per pass
            // in order. Unwatched keys are skipped.
            if (it != m_mapWatched.end()) mapFrames[key].push_back(*it->second);
        }
        // The hook runs after the frame is recorded, so it sees its own frame already counted and
        // copied.
        if (fnOnFrame) fnOnFrame();
    }

    // A null key counts every event of the kind. A non-null key never matches frames, whose key is
    // null.
    int Count(char kind, void* key = nullptr) const {
        int n = 0;
        for (const Event& e : vecEvents) n += e.cKind == kind && (key == nullptr || e.pKey == key);
        return n;
    }
    // Index of the first event of this kind and key, or -1.
    int Find(char kind, void* key) const {
        for (size_t i = 0; i < vecEvents.size(); ++i)
            if (vecEvents[i].cKind == kind && vecEvents[i].pKey == key) return static_cast<int>(i);
        return -1;
    }

    std::vector<Event> vecEvents;
    std::vector<std::chrono::steady_clock::time_point> vecFrameTimes;
    std::map<void*, std::vector<Pixels>> mapFrames;
    std::function<void(void*)> fnOnBegin, fnOnEnd;
    std::function<void()> fnOnFrame;

private:
    std::map<void*, const Pixels*> m_mapWatched;
    std::set<void*> m_setActive;
};

class WndEffectTest : public ::testing::Test {
protected:
    // Each test gets a new, empty effect object from the process-wide manager. TearDown hands it
    // back, which also nulls m_pEffect.
    void SetUp() override { m_pEffect = IUiEffectManagerImpl::GetInstance()->CreateEffect(); }
    void TearDown() override { IUiEffectManagerImpl::GetInstance()->ReleaseEffect(&m_pEffect); }

    // Returned on the heap so that the key (the Capture's address) and pBits stay fixed while the
    // kit holds them. A zero from AddTransition fails the test without stopping it.
    std::unique_ptr<Capture> Add(int effect, Pixels picture, int w = 24, int h = 18, int interval = 1) {
        auto capture = std::make_unique<Capture>(effect, std::move(picture), w, h, interval);
        EXPECT_NE(m_pEffect->AddTransition(capture->params), 0) << effect;
        return capture;
    }
    std::unique_ptr<Capture> AddPattern(int effect, uint32_t seed = 1) {
        return Add(effect, fxtest::Pattern(24, 18, seed));
    }

    IUIEffect* m_pEffect = nullptr;
};

bool AllPremultiplied(const Pixels& px) {
    for (uint32_t c : px)
        if (!effects::IsPremultiplied(c)) return false;
    return true;
}

}  // namespace

TEST_F(WndEffectTest, AddTransitionRefusesWhatItCannotPlay) {
    Pixels px = fxtest::Pattern(16, 16, 1);
    auto params = [&](int effect, void* bits, int w, int h) {
        TransitionParams p;
        p.pKey = this;
        p.pBits = bits;
        p.nWidth = w;
        p.nHeight = h;
        p.nEffect = effect;
        return p;
    };
    // Numbers from 2 to 85 are accepted; this checks both sides of each edge (1 and 86) and
    // extreme values.
    for (int effect : {INT_MIN, -2, 0, 1, 86, 1000}) EXPECT_EQ(m_pEffect->AddTransition(params(effect, px.data(), 16, 16)), 0) << effect;
    EXPECT_EQ(m_pEffect->AddTransition(params(7, nullptr, 16, 16)), 0);
    EXPECT_EQ(m_pEffect->AddTransition(params(7, px.data(), 0, 16)), 0);
    EXPECT_EQ(m_pEffect->AddTransition(params(7, px.data(), 16, -1)), 0);
    // One pixel wide of 16384 is the last width that may be accepted; 16385 must be refused.
    EXPECT_EQ(m_pEffect->AddTransition(params(7, px.data(), 16385, 1)), 0);

    // Both ends of the range are accepted and give different nonzero results. ClearTransitions
    // then reports the two it dropped.
    const int first = m_pEffect->AddTransition(params(2, px.data(), 16, 16));
    const int last = m_pEffect->AddTransition(params(85, px.data(), 16, 16));
    EXPECT_NE(first, 0);
    EXPECT_NE(last, 0);
    EXPECT_NE(first, last);
    EXPECT_EQ(m_pEffect->ClearTransitions(), 2);
}

TEST_F(WndEffectTest, NullCallbackReturnsAtOnceAndKeepsTheQueue) {
    auto capture = AddPattern(7);
    // A null callback plays nothing and returns 0. The queued transition is still there for the
    // next run, as the single begin and end below show.
    EXPECT_EQ(m_pEffect->RunTransitions(nullptr, 0), 0);
    CRecorder recorder;
    EXPECT_EQ(m_pEffect->RunTransitions(&recorder, 0), 1);
    EXPECT_EQ(recorder.Count('B', capture.get()), 1);
    EXPECT_EQ(recorder.Count('E', capture.get()), 1);
}

TEST_F(WndEffectTest, CallbacksComeInOrderAndTheTransitionIsGoneAfterItsEnd) {
    auto capture = AddPattern(31);
    CRecorder recorder;
    ASSERT_EQ(m_pEffect->RunTransitions(&recorder), 1);

    const auto& ev = recorder.vecEvents;
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev.front().cKind, 'B');
    EXPECT_EQ(ev.front().pKey, capture.get());
    EXPECT_EQ(ev.front().nEffect, 31);
    EXPECT_EQ(ev.back().cKind, 'E');
    EXPECT_EQ(ev.back().pKey, capture.get());
    EXPECT_EQ(ev.back().nEffect, 31);
    EXPECT_EQ(ev[ev.size() - 2].cKind, 'F');  // the end follows the frame that showed the last picture
    EXPECT_EQ(recorder.Count('B'), 1);
    EXPECT_EQ(recorder.Count('E'), 1);
    EXPECT_GE(recorder.Count('F'), 2);

    CRecorder again;
    // The queue is empty after the first run, so a second run still returns 1 but sends no
    // callback.
    EXPECT_EQ(m_pEffect->RunTransitions(&again), 1);
    EXPECT_TRUE(again.vecEvents.empty());
}

// All eighty-four numbers at once, each on its own picture: they play side by side, and each
// first frame differs from the captured picture while the last one equals it.
TEST_F(WndEffectTest, EveryEffectNumberEndsOnTheCapturedPicture) {
    CRecorder recorder;
    std::vector<std::unique_ptr<Capture>> captures;
    // The 84 numbers from 2 to 85 inclusive, each seeded with its own number so that every picture
    // differs.
    for (int n = 2; n <= 85; ++n) {
        captures.push_back(AddPattern(n, static_cast<uint32_t>(n)));
        recorder.Watch(captures.back().get(), &captures.back()->pixels);
    }
    ASSERT_EQ(m_pEffect->RunTransitions(&recorder), 1);
    for (const auto& capture : captures) {
        SCOPED_TRACE(capture->params.nEffect);
        EXPECT_EQ(recorder.Count('B', capture.get()), 1);
        EXPECT_EQ(recorder.Count('E', capture.get()), 1);
        const std::vector<Pixels>& frames = recorder.mapFrames[capture.get()];
        ASSERT_GE(frames.size(), 2u);
        EXPECT_NE(frames.front(), capture->captured);
        EXPECT_EQ(frames.back(), capture->captured);
        // After the run, the caller's buffer is left holding the captured picture.
        EXPECT_EQ(capture->pixels, capture->captured);
        for (const Pixels& frame : frames) EXPECT_TRUE(AllPremultiplied(frame));
    }
}

TEST_F(WndEffectTest, PlaysItsOwnCopyOfThePixelsTakenAtAdd) {
    auto capture = AddPattern(43);
    // The buffer is zeroed after AddTransition. A last frame equal to the captured picture shows
    // that the kit plays from a copy it took at add time.
    std::fill(capture->pixels.begin(), capture->pixels.end(), 0u);  // the caller reuses its memory
    CRecorder recorder;
    recorder.Watch(capture.get(), &capture->pixels);
    m_pEffect->RunTransitions(&recorder);
    EXPECT_EQ(recorder.mapFrames[capture.get()].back(), capture->captured);
}

TEST_F(WndEffectTest, PixelsThatAreNotPremultipliedComeBackExactly) {
    Pixels odd = fxtest::Pattern(24, 18, 5);
    for (size_t i = 0; i < odd.size(); i += 3) odd[i] = 0x10FFFFFFu;  // colour above its alpha
    auto capture = Add(26, odd);
    CRecorder recorder;
    recorder.Watch(capture.get(), &capture->pixels);
    m_pEffect->RunTransitions(&recorder);
    const std::vector<Pixels>& frames = recorder.mapFrames[capture.get()];
    ASSERT_GE(frames.size(), 2u);
    // The last frame gives back the input bit for bit, including the pixels whose colour is above
    // their alpha. Every frame before it must be premultiplied.
    EXPECT_EQ(frames.back(), odd);
    for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_TRUE(AllPremultiplied(frames[i])) << i;
}

// An interval of 0 means the default of 50 ms; passes never come sooner than the interval.
TEST_F(WndEffectTest, FramesFollowAtTheFrameInterval) {
    auto capture = Add(25, fxtest::Pattern(24, 18, 1), 24, 18, 0);
    CRecorder recorder;
    m_pEffect->RunTransitions(&recorder);
    const auto& times = recorder.vecFrameTimes;
    ASSERT_GE(times.size(), 2u);
    const auto span = times.back() - times.front();
    // n frames span n-1 intervals, with 1 ms of slack for clock rounding. For example, 11 frames
    // must span at least 10*50-1 = 499 ms.
    EXPECT_GE(span, std::chrono::milliseconds(50) * static_cast<int>(times.size() - 1) - std::chrono::milliseconds(1));
}

TEST_F(WndEffectTest, TransitionsOfOneKeyPlayInTurnEachFromThePictureBefore) {
    const Pixels red = fxtest::Solid(24, 18, 0xFFFF0000u), blue = fxtest::Solid(24, 18, 0xFF0000FFu);
    Capture first(25, red, 24, 18), second(25, blue, 24, 18);
    // Sharing the first capture's key puts both transitions on one key, so they must play one
    // after the other.
    second.params.pKey = first.params.pKey;
    ASSERT_NE(m_pEffect->AddTransition(first.params), 0);
    ASSERT_NE(m_pEffect->AddTransition(second.params), 0);

    // Frames of the transition playing now; those of the first are kept at its end.
    CRecorder recorder;
    std::vector<Pixels> latestFrames, framesOfFirst;
    int ended = 0;
    // Cleared at every begin, so after the run latestFrames holds only the second transition's
    // frames.
    recorder.fnOnBegin = [&](void*) { latestFrames.clear(); };
    // Frames before the first end copy the first capture's buffer; later frames copy the second's.
    recorder.fnOnFrame = [&]() { latestFrames.push_back(ended == 0 ? first.pixels : second.pixels); };
    recorder.fnOnEnd = [&](void*) {
        if (++ended == 1) framesOfFirst = latestFrames;
    };
    m_pEffect->RunTransitions(&recorder);

    // B, frames, E for the first, then B, frames, E for the second.
    const int end1 = recorder.Find('E', first.params.pKey);
    int begins = 0;
    // Counts begins up to and including the first end. Exactly one means the second did not begin
    // before the first ended.
    for (int i = 0; i <= end1; ++i) begins += recorder.vecEvents[static_cast<size_t>(i)].cKind == 'B';
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(recorder.Count('B'), 2);
    EXPECT_EQ(recorder.Count('E'), 2);

    // The first fades in from nothing: half transparent. The second fades from red to blue:
    // opaque, with both colours in it.
    ASSERT_GE(framesOfFirst.size(), 2u);
    // The first frame of bringing red in has alpha below 255, since it starts from nothing.
    EXPECT_LT(framesOfFirst.front()[0] >> 24, 255u);
    ASSERT_GE(latestFrames.size(), 2u);
    // The second transition's first frame is opaque and has both red and blue in its first pixel,
    // so it starts from the red picture before it.
    const uint32_t mixed = latestFrames.front()[0];
    EXPECT_EQ(mixed >> 24, 255u);
    EXPECT_GT((mixed >> 16) & 0xFF, 0u);
    EXPECT_GT(mixed & 0xFF, 0u);
    EXPECT_EQ(latestFrames.back(), blue);
}

TEST_F(WndEffectTest, TransitionsOfDifferentKeysPlaySideBySide) {
    auto a = AddPattern(7, 1);
    auto b = AddPattern(62, 2);
    CRecorder recorder;
    m_pEffect->RunTransitions(&recorder);
    // Each key begins before the other ends, so the two transitions overlap in time.
    EXPECT_LT(recorder.Find('B', b.get()), recorder.Find('E', a.get()));
    EXPECT_LT(recorder.Find('B', a.get()), recorder.Find('E', b.get()));
    // One frame notification per pass, not one per transition.
    EXPECT_LT(recorder.Count('F'), 16 + 20);
}

TEST_F(WndEffectTest, TakingOutLeavesNothingAndStartsFromThePicture) {
    // Lives on the stack, so &capture is both the key and the watch key, and it stays valid for
    // the whole test.
    Capture capture(39, fxtest::Pattern(24, 18, 4), 24, 18);
    capture.params.bBringIn = 0;
    ASSERT_NE(m_pEffect->AddTransition(capture.params), 0);
    CRecorder recorder;
    recorder.Watch(&capture, &capture.pixels);
    m_pEffect->RunTransitions(&recorder);
    const std::vector<Pixels>& frames = recorder.mapFrames[&capture];
    ASSERT_GE(frames.size(), 2u);
    // Taking out starts from the picture, so the first frame is not all zero. It ends fully
    // transparent.
    EXPECT_NE(frames.front(), Pixels(frames.front().size(), 0u));
    EXPECT_EQ(frames.back(), Pixels(frames.back().size(), 0u));
}

TEST_F(WndEffectTest, RemoveAndClearDropTransitionsWithoutNotifications) {
    auto a = AddPattern(7, 1);
    auto b = AddPattern(8, 2);
    auto c = AddPattern(9, 3);
    // The first removal drops b and returns 1. The second finds nothing and returns 0.
    EXPECT_EQ(m_pEffect->RemoveTransition(b.get()), 1);
    EXPECT_EQ(m_pEffect->RemoveTransition(b.get()), 0);
    CRecorder recorder;
    m_pEffect->RunTransitions(&recorder);
    EXPECT_EQ(recorder.Count('B', b.get()), 0);
    EXPECT_EQ(recorder.Count('E', a.get()), 1);
    EXPECT_EQ(recorder.Count('E', c.get()), 1);

    auto d = AddPattern(10, 4);
    auto e = AddPattern(11, 5);
    // Returns the number dropped, here d and e. The following run sends no begin or end for them.
    EXPECT_EQ(m_pEffect->ClearTransitions(), 2);
    CRecorder none;
    m_pEffect->RunTransitions(&none);
    EXPECT_TRUE(none.vecEvents.empty());
}

TEST_F(WndEffectTest, CallbacksMayChangeTheQueue) {
    auto a = AddPattern(7, 1);
    auto b = AddPattern(8, 2);
    std::unique_ptr<Capture> late;
    CRecorder recorder;
    recorder.fnOnBegin = [&](void* key) {
        if (key == a.get()) {
            // Removes b from inside a's begin callback, before b has begun; b then never begins.
            EXPECT_EQ(m_pEffect->RemoveTransition(b.get()), 1);
        }
        // Runs at every begin, including late's. A run started from inside a callback returns 0
        // and does not play.
        EXPECT_EQ(m_pEffect->RunTransitions(&recorder), 0);  // no nested run
    };
    recorder.fnOnEnd = [&](void* key) {
        // Queued from inside a's end callback; the check below shows the outer run still plays it
        // to its end.
        if (key == a.get()) late = AddPattern(9, 3);
    };
    EXPECT_EQ(m_pEffect->RunTransitions(&recorder), 1);
    EXPECT_EQ(recorder.Count('B', b.get()), 0);
    ASSERT_TRUE(late);
    EXPECT_EQ(recorder.Count('E', late.get()), 1);  // added by a callback, played by the same run

    // Clearing from inside a frame notification stops everything: no end follows.
    auto c = AddPattern(10, 4);
    CRecorder clearing;
    // Clearing at the first frame notification leaves exactly one frame and no end. The run still
    // returns 1.
    clearing.fnOnFrame = [&]() { m_pEffect->ClearTransitions(); };
    EXPECT_EQ(m_pEffect->RunTransitions(&clearing), 1);
    EXPECT_EQ(clearing.Count('F'), 1);
    EXPECT_EQ(clearing.Count('E'), 0);
}
