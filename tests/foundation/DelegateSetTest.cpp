/*
 * Checks who is called by a callback set and in what order, above all when a callback changes the
 * set during a run. The fixture registers a, b and c; each call appends its listener's letter to
 * one shared string, which the fixture's Execute returns and empties for the next run.
 */
#include "vyr/foundation/DelegateSet.h"

#include <gtest/gtest.h>

#include <functional>

namespace Vyr::Devices {
namespace {

class DelegateSet : public testing::Test {
protected:
    struct Listener {
        char letter;
        std::string& calls;
        std::function<void()> action = {};
    };

    static void Call(void* userData, AVirtualDevice*) {
        const Listener& listener = *static_cast<Listener*>(userData);
        listener.calls += listener.letter;
        if (listener.action) {
            listener.action();
        }
    }

    void SetUp() override {
        for (Listener* listener : {&a, &b, &c}) {
            set.Add(Call, listener);
        }
    }

    std::string Execute() {
        set.Execute(nullptr);
        return std::exchange(calls, "");
    }

    std::string calls;
    Listener a{'a', calls}, b{'b', calls}, c{'c', calls}, d{'d', calls};
    DeviceStateCBSet set;
};

TEST_F(DelegateSet, OnlyAddRefusesNullAndRepeats) {
    set.Add(Call, &a);
    set.Add(nullptr, &d);
    EXPECT_EQ(set.Count(), 3);
    // Unlike Add, += takes a repeat, so a runs twice, while the null function leaves no trace in
    // "abca". Remove then drops the first a only, giving "bca".
    set += {Call, &a};
    set += {nullptr, &d};
    EXPECT_EQ(Execute(), "abca");
    EXPECT_TRUE(set.Remove(Call, &a));
    EXPECT_EQ(Execute(), "bca");
}

TEST_F(DelegateSet, ACallbackThatRemovesItselfSkipsNobody) {
    a.action = [&] { set.Remove(Call, &a); };
    EXPECT_EQ(Execute(), "abc");
    EXPECT_EQ(Execute(), "bc");
}

TEST_F(DelegateSet, RemovedCallbacksAreNotCalledAndAddedOnesWait) {
    a.action = [&] {
        set.Remove(Call, &b);
        set.Add(Call, &d);
    };
    EXPECT_EQ(Execute(), "ac");
    EXPECT_EQ(Execute(), "acd");

    // Assigning a new set inside a run ends that run for the old entries.
    a.action = [&] { set = DeviceStateCBSet::Delegate{Call, &b}; };
    EXPECT_EQ(Execute(), "a");
    EXPECT_EQ(Execute(), "b");
}

} // namespace
} // namespace Vyr::Devices
