/*
 * Runs random operations on three kinds of list and on a stack, comparing each with a vector that
 * follows the same rules. The items tally their references and never delete themselves, so after
 * each step a tally must equal how often the item is listed. The fixture also predicts capacity
 * and failures, so each operation has to update list and model alike. Further tests cover release
 * order, cloning, arguments taken from the list itself and the reset of unused records.
 */
#include "support/TestAllocator.h"
#include "vyr/objects/List.h"
#include "vyr/objects/Stack.h"
#include "vyr/objects/math/Box.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Vyr::Objects {
namespace {

using testing::ElementsAre;

/// Keeps its own ledger of references.
struct Item {
    void AddRef() { ++references; }
    void ReleaseRef() {
        --references;
        if (onRelease) {
            onRelease();
        }
    }

    int references = 0;
    std::function<void()> onRelease;
};

using Ordered = _ArrayList<Item*, RefCountedLifetime>;
using Unordered = _UnorderedList<Item*, RefCountedLifetime>;
using Fixed = _FixedList<Item*, RefCountedLifetime>;

/// Applies random operations to a list and to a vector that follows the list's rules.
template <class List>
class CountedList : public testing::Test {
protected:
    int Random(int bound) { return static_cast<int>(mRandom() % static_cast<unsigned>(bound)); }
    int Count() const { return static_cast<int>(mModel.size()); }
    Item* RandomItem() { return Random(8) == 0 ? nullptr : &mItems[Random(5)]; }

    // Foretells growth: a full list goes to twice its count plus two, so 0, 2, 6, 14. Without
    // memory an addition still works while there is room.
    bool MakeRoom() {
        if (Count() == mCapacity && !mOutOfMemory) {
            mCapacity = 2 * Count() + 2;
        }
        return Count() < mCapacity;
    }

    void Add(Item* item) {
        if constexpr (std::is_same_v<List, Fixed>) {
            const int hole = static_cast<int>(std::ranges::find(mModel, nullptr) - mModel.begin());
            // A hole needs no room, so MakeRoom must not run then, or the predicted capacity could
            // grow without the list's. In {p, null, q} the new item goes to index 1; only without
            // a null does it go to the end.
            const bool fits = hole < Count() || MakeRoom();
            EXPECT_EQ(mList.Add(item), fits ? hole : -1);
            if (fits) {
                mModel.resize(std::max(Count(), hole + 1));
                mModel[hole] = item;
            }
        } else if constexpr (std::is_same_v<List, Ordered>) {
            const int index = Random(Count() + 1);
            const bool fits = MakeRoom();
            EXPECT_EQ(index == Count() ? mList.Add(item) : mList.Insert(index, item), fits);
            if (fits) {
                mModel.insert(mModel.begin() + index, item);
            }
        } else {
            const bool fits = MakeRoom();
            EXPECT_EQ(mList.Add(item), fits);
            mModel.resize(Count() + fits, item);
        }
    }

    void Remove(Item* item) {
        const auto found = std::ranges::find(mModel, item);
        EXPECT_EQ(mList.Remove(item), found != mModel.end());
        if (found == mModel.end()) {
            return;
        }
        // A fixed list leaves null behind so that no other item changes its index, an ordered one
        // shifts the rest down, and an unordered one fills the gap with its last item.
        if constexpr (std::is_same_v<List, Fixed>) {
            *found = nullptr;
        } else if constexpr (std::is_same_v<List, Ordered>) {
            mModel.erase(found);
        } else {
            *found = mModel.back();
            mModel.pop_back();
        }
    }

    void Overwrite(Item* item) {
        if (!mModel.empty()) {
            const int index = Random(Count());
            mList[index] = mModel[index] = item;
        }
    }

    void SetCapacity(int capacity) {
        // Freeing all storage or keeping the same size needs no allocation, so these work even
        // without memory.
        const bool works = !mOutOfMemory || capacity == 0 || capacity == mCapacity;
        EXPECT_EQ(mList.SetCapacity(capacity), works);
        if (works) {
            mCapacity = capacity;
            mModel.resize(std::min(Count(), capacity));
        }
    }

    void SetCount(int count) {
        // The count must stay within the capacity, as no failure is expected here. New slots are
        // null.
        mList.SetCount(count);
        mModel.resize(count);
    }

    void Copy() {
        const List copy(mList);
        EXPECT_EQ(copy.Capacity(), mOutOfMemory ? 0 : mCapacity);
        if (!mOutOfMemory) {
            mList = copy;
        }
    }

    void Step() {
        // The outcome is drawn once per step, so that the allocator and the predictions agree.
        mAllocator.Fail(mOutOfMemory = Random(5) == 0);
        switch (Random(12)) {
            case 0: SetCapacity(Random(20)); break;
            case 1: SetCount(Random(mCapacity + 1)); break;
            case 2: Copy(); break;
            case 3: Overwrite(RandomItem()); break;
            case 4:
            case 5: Remove(RandomItem()); break;
            default: Add(RandomItem()); break;
        }
    }

    std::mt19937 mRandom{1};
    // Members are destroyed in reverse order, so the allocator and the items must be declared
    // before the list, which still releases items when it is destroyed.
    Vyr::Test::TestAllocator mAllocator;
    bool mOutOfMemory = false;
    std::array<Item, 5> mItems;
    List mList;
    std::vector<Item*> mModel;
    int mCapacity = 0;
};

using ListKinds = testing::Types<Ordered, Unordered, Fixed>;
TYPED_TEST_SUITE(CountedList, ListKinds);

TYPED_TEST(CountedList, AgreesWithAVectorAndALedger) {
    for (int step = 0; step < 3000; ++step) {
        this->Step();
        ASSERT_TRUE(std::ranges::equal(this->mList, this->mModel)) << "step " << step;
        ASSERT_EQ(this->mList.Capacity(), this->mCapacity) << "step " << step;
        for (Item& item : this->mItems) {
            ASSERT_EQ(item.references, std::ranges::count(this->mModel, &item)) << "step " << step;
        }
    }
}

TYPED_TEST(CountedList, ReleasesLastFirstAndOnlyWhatIsNoLongerListed) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        this->mList.Add(&this->mItems[i]);
        this->mItems[i].onRelease = [&, i] {
            order.push_back(i);
            EXPECT_FALSE(this->mList.Contains(&this->mItems[i]));
        };
    }
    // Shrinking from five to three releases 4 then 3, RemoveAt releases 2, and Clear releases 1
    // then 0. Clear must run within the test, since the callbacks refer to a local vector that
    // dies before the fixture's list.
    this->mList.SetCapacity(3);
    this->mList.RemoveAt(2);
    this->mList.Clear();
    EXPECT_THAT(order, ElementsAre(4, 3, 2, 1, 0));
}

TYPED_TEST(CountedList, ClonesAsTheBaseList) {
    using Base = _ListBase<Item*, RefCountedLifetime>;
    this->mList.Add(&this->mItems[0]);
    const std::unique_ptr<IClone> clone(this->mList.Clone());
    const IClone& cloned = *clone;
    // The clone has exactly the base type, whichever kind was cloned, and holds a reference of its
    // own.
    EXPECT_EQ(typeid(cloned), typeid(Base));
    EXPECT_EQ(this->mItems[0].references, 2);

    this->mAllocator.Fail(true);
    EXPECT_EQ(this->mList.Clone(), nullptr);
}

TEST(List, TakesItsOwnElementWhileItGrowsOrShifts) {
    const std::string a(40, 'a');
    const std::string b(40, 'b');
    _ArrayList<std::string> list;
    list.Add(a);
    list.Add(b);
    ASSERT_EQ(list.Count(), list.Capacity());
    // The argument refers into storage that is about to be replaced or shifted, so its value must
    // be secured first. From a, b the steps give a, b, a, then b, a, b, a, and at last b, b, a, b,
    // a.
    list.Add(list[0]);
    list.Insert(0, list[1]);
    list.SetCapacity(list.Count());
    list.Insert(1, list[2]);
    EXPECT_THAT(std::vector(list.begin(), list.end()), ElementsAre(b, b, a, b, a));
}

TEST(List, ResetsRecordsThatLeaveTheUsedRange) {
    _ArrayList<Box3> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.Add(Box3(vec3<float>(0.0f), vec3<float>(1.0f)));
    }
    boxes.RemoveAt(0);
    boxes.SetCount(1);
    // The count grows back over slots used before, so the old boxes must not reappear there.
    boxes.SetCount(3);
    EXPECT_FALSE(boxes[0].IsEmpty());
    EXPECT_TRUE(boxes[1].IsEmpty());
    EXPECT_TRUE(boxes[2].IsEmpty());
}

TEST(Stack, AgreesWithAVectorAndALedger) {
    std::mt19937 random(2);
    Vyr::Test::TestAllocator allocator;
    std::array<Item, 3> items;
    _Stack<Item*> stack;
    std::vector<Item*> model;
    for (int step = 0; step < 2000; ++step) {
        const bool outOfMemory = random() % 2 == 0;
        allocator.Fail(outOfMemory);
        if (random() % 2 == 0) {
            Item* item = &items[random() % items.size()];
            const bool fits = !outOfMemory || stack.Count() < stack.Capacity();
            ASSERT_EQ(stack.Push(item), fits);
            model.resize(model.size() + fits, item);
        } else {
            const ReturnPtr<Item> top = stack.Pop();
            ASSERT_EQ(top.Get(), model.empty() ? nullptr : model.back());
            if (top) {
                // The popped reference now belongs to top, so the tally still matches the model
                // before its last entry is dropped. It falls when top goes out of scope, before
                // the check below.
                ASSERT_EQ(top->references, std::ranges::count(model, top.Get()));
                model.pop_back();
            }
        }
        for (Item& item : items) {
            ASSERT_EQ(item.references, std::ranges::count(model, &item));
        }
    }
}

} // namespace
} // namespace Vyr::Objects
