/*
 * Fills a device's resource caches, lets frames pass or crawls run, and checks which entries stay,
 * which are dropped and what a lookup then answers. The fixture adds two caches of its own to the
 * device's cache manager, one that owns its entries and one that finds them by name, and the test
 * resources record their visits and disposals. Running frames ages the entries, while `FreeCrawl`
 * visits a chosen share or number of them directly. The memory limits and the memory monitor
 * belong to the whole program and not to one device, so a changed value outlasts the statement
 * that set it.
 */
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "system/TestResources.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/ConstantsCache.h"
#include "vyr/system/caches/FormatCache.h"
#include "vyr/system/caches/QueryCache.h"

#include <atomic>
#include <future>
#include <random>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

class Caches : public DeviceTest {
protected:
    // Hands the new cache to the device's manager and keeps a mere reference; nothing in the
    // fixture deletes it.
    template <class Cache>
    Cache& Install() {
        auto* cache = new Cache(mDevice);
        mDevice->Caches().AddResourceCache(cache);
        return *cache;
    }

    /// How many frames it takes until the resource has left its cache.
    int FramesUntilDropped(const TestResource& resource) {
        // Bounds the wait, so an entry that never leaves gives 100 and fails the comparison
        // instead of hanging the test.
        constexpr int kPatience = 100;
        int frames = 0;
        // The index is negative outside a cache, so a resource that was never entered gives 0. The
        // loop reads the resource after its cache has let go of it, so the caller must hold a
        // reference.
        for (; resource.CacheIndex() >= 0 && frames < kPatience; ++frames) {
            RunFrames(1);
        }
        return frames;
    }

    // Member initialisers run in the order of declaration, after the base class has been
    // constructed, so `mDevice` must be set by then. This cache comes straight after the device's
    // own ones, and the test of their order uses it as the end mark.
    OwningCache& mOwning = Install<OwningCache>();
    NamedCache& mNamed = Install<NamedCache>();
    AMemoryMonitor& mMonitor = *ObjModel::mMemoryMonitor;
};

TEST_F(Caches, AnUnusedEntryAgesOutAndSoonerUnderPressure) {
    mOwning.AgeLimit(10);
    AutoPtr<TestResource> resource = mOwning.Make();
    // An entry goes when its age exceeds the limit, not when it reaches it: with a limit of 10 it
    // leaves in frame 11.
    EXPECT_EQ(FramesUntilDropped(*resource), 11);
    EXPECT_EQ(resource->disposals, 1);
    // The cache has given up its reference, and the one held by this test remains.
    EXPECT_EQ(resource->RefCount(), 1);

    // Exactly at the threshold of four fifths memory is not short yet.
    const std::uint64_t limit = ObjModel::mDeviceMemoryLimit;
    const std::int64_t used = mMonitor.DeviceMemory();
    // With a limit of 5 and a use of 4 the ratio is exactly 0.8. The entry still takes 11 frames,
    // so the pressure has to be above the threshold to shorten its life.
    ObjModel::GPUMemoryLimit(5);
    mMonitor.DeviceMemoryLimit(5);
    mMonitor.SetDeviceMemory(4);
    resource = mOwning.Make();
    EXPECT_EQ(FramesUntilDropped(*resource), 11);
    ObjModel::GPUMemoryLimit(limit);
    mMonitor.DeviceMemoryLimit(limit);
    mMonitor.SetDeviceMemory(used);

    const auto everything = static_cast<std::int64_t>(mMonitor.DeviceMemoryLimit());
    // Adds the whole limit on top of what is in use, so the device memory is full. The entry then
    // leaves in frame 6, as it would with an age limit of 5, half of the 10.
    mMonitor.AddToDeviceMemory(everything);
    resource = mOwning.Make();
    EXPECT_EQ(FramesUntilDropped(*resource), 6);
    mMonitor.ReduceFromDeviceMemory(everything);

    EXPECT_THAT(resource->pressures, testing::Pair(testing::Lt(0.1f), testing::FloatEq(1.0f)));
    EXPECT_EQ(ObjModel::mMemoryScheduler->CrawlScale(), 1.0f);

    // The age counts from the entry into the cache, not from the making.
    resource = new TestResource(&mOwning);
    // Twenty frames are twice the age limit. If the age ran from the making, the first crawl after
    // the entry would drop the resource, and not the eleventh.
    RunFrames(20);
    ASSERT_TRUE(mOwning.InternalAdd(resource));
    EXPECT_EQ(FramesUntilDropped(*resource), 11);
}

// The three entries differ only in what protects or condemns them: one is bound as a target, one
// is marked as in use and one is already disposing.
TEST_F(Caches, WhatIsBoundOrInUseStaysAndWhatIsDisposingGoesAtOnce) {
    mOwning.AgeLimit(2);
    ATarget* bound = mOwning.Make();
    ASSERT_TRUE(mDevice->SetTargets(1, &bound, nullptr));
    TestResource* inUse = mOwning.Make();
    inUse->State(EResourceState::Valid | EResourceState::InUse);
    const AutoPtr<TestResource> disposing = mOwning.Make();
    disposing->State(EResourceState::Disposing);

    // One frame is less than the age limit of 2, so it is the state and not the age that removes
    // the entry. It is not disposed a second time, hence the count of 0.
    EXPECT_EQ(FramesUntilDropped(*disposing), 1);
    EXPECT_EQ(disposing->disposals, 0);
    // Five times the age limit, which neither of the two protected entries must feel.
    RunFrames(10);
    EXPECT_EQ(mOwning.Count(), 2);

    mDevice->SetTargets(0, nullptr, nullptr);
    // With a limit of 2, three frames are what an unprotected entry needs to age out.
    RunFrames(3);
    ASSERT_EQ(mOwning.Count(), 1);
    EXPECT_EQ(mOwning[0], inUse);
}

// The format cache keeps one instance of each distinct format: a format that a holder still uses outlives its
// age in the cache, so that the next request for an equal format answers it rather than a second instance.
TEST_F(Caches, AVertexFormatInUseStaysInItsCachePastItsAge) {
    FormatCache& formats = mDevice->Caches().VertexFormats();
    formats.AgeLimit(2);
    VertexFormat wanted(EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::TexCoord0);
    const AutoPtr<AVertexFormat> held = formats.Acquire(&wanted);
    ASSERT_NE(held, nullptr);
    const VertexFormat other(EVertexFormat::Position | EVertexFormat::FloatColor);
    // Held by the cache alone, so the pointer may dangle once the frames have run. The check at
    // the end therefore looks for an equal format through `other` and does not touch `unheld`.
    AVertexFormat* unheld = formats.Acquire(&other);
    ASSERT_NE(unheld, nullptr);

    RunFrames(10);
    EXPECT_TRUE(formats.Contains(held.Get()));
    // The same instance must come back, not merely an equal one.
    EXPECT_EQ(formats.Acquire(&wanted), held.Get());
    EXPECT_EQ(formats.IndexOf(&other), -1) << "a format that nothing holds ages out";
}

TEST_F(Caches, FormatsCombineIntoStreamsAndComeApartAgain) {
    FormatCache& formats = mDevice->Caches().VertexFormats();
    const VertexFormat positions(EVertexFormat::Position),
        normals(EVertexFormat::Normal | EVertexFormat::TexCoord0);
    const AVertexFormat* const parts[] = {&positions, &normals};
    AVertexFormat* const combined = formats.Acquire(parts, 2);
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->StreamCount(), 2);
    EXPECT_EQ(combined->VirtualDevice(), mDevice) << "a cached format belongs to the cache's device";
    EXPECT_EQ(combined->FormatBits(), positions.FormatBits() | normals.FormatBits());
    // Taking a stream out of the combined format gives the very instance that the cache keeps for
    // that part, so no duplicate arises.
    EXPECT_EQ(formats.Acquire(combined, 0), formats.Acquire(&positions));
    EXPECT_EQ(formats.Acquire(combined, 1), formats.Acquire(&normals));
    // Two streams have the indices 0 and 1; the first index past them and a negative one both give
    // null.
    EXPECT_EQ(formats.Acquire(combined, 2), nullptr);
    EXPECT_EQ(formats.Acquire(combined, -1), nullptr);
    EXPECT_EQ(formats.Acquire(parts, 0), nullptr) << "no parts make no format";
    // One missing part refuses the whole combination.
    const AVertexFormat* const gap[] = {&positions, nullptr};
    EXPECT_EQ(formats.Acquire(gap, 2), nullptr);
}

// A format is found by its bits, in one stream of the standard layout, or by its name, whatever the fields of
// the one asked for; bits of more texture coordinate sets than the device has are made, with a warning.
TEST_F(Caches, AFormatIsFoundByItsBitsOrByItsName) {
    DiagnosticSetup setup;
    // The reduced feature level gives the device eight texture coordinate sets, which the check of
    // the limit below relies on.
    setup.caps.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level4_0);
    AVirtualDevice* device = CreateDiagDevice(setup);
    FormatCache& formats = device->Caches().VertexFormats();
    const VertexFormat position(EVertexFormat::Position), colour(EVertexFormat::FloatColor);
    const AVertexFormat* const parts[] = {&position, &colour};
    // Entered first on purpose: it has the same bits as `whole` but spreads them over two streams,
    // so a search that looked at the bits alone would answer it by mistake.
    AVertexFormat* const split = formats.Acquire(parts, 2);
    ASSERT_NE(split, nullptr);
    AVertexFormat* const whole = AcquireFormat(device, EVertexFormat::Position | EVertexFormat::FloatColor);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole, split);
    EXPECT_EQ(whole->StreamCount(), 1);
    EXPECT_EQ(formats.Acquire(EVertexFormat::Position | EVertexFormat::FloatColor), whole);

    ASSERT_EQ(device->Caps()->MaxTexcoords(), 8);
    // The sets count from 0, so 7 is the last of eight and 8 is the first too many.
    const EVertexFormat lastSet = EVertexFormat::Position | TexCoordBit(7);
    AVertexFormat* const eightSets = formats.Acquire(lastSet);
    ASSERT_NE(eightSets, nullptr);
    EXPECT_EQ(eightSets->FormatBits(), lastSet);
    // Shows that the last permitted set gives no warning, so the one that follows belongs to set
    // 8.
    EXPECT_THAT(Messages(), testing::IsEmpty());
    EXPECT_NE(formats.Acquire(EVertexFormat::Position | TexCoordBit(8)), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("texture coordinate index is too large"));

    VertexFormat named(EVertexFormat::Position | EVertexFormat::Normal);
    named.Name(VYR_NAME(L"lit"));
    AVertexFormat* const entered = AcquireFormat(device, &named);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->Name(), VYR_NAME(L"lit"));
    EXPECT_EQ(AcquireFormat(device, VYR_NAME(L"lit")), entered);
    EXPECT_EQ(AcquireFormat(device, VYR_NAME(L"unlit")), nullptr);
    // The name wins over the fields: this format has a position alone, and the answer is the
    // entered one with position and normal.
    VertexFormat otherFields(EVertexFormat::Position);
    otherFields.Name(VYR_NAME(L"lit"));
    EXPECT_EQ(formats.Acquire(&otherFields), entered);

    AVertexFormat* const streams[] = {eightSets, entered};
    AVertexFormat* const combined = AcquireFormat(device, streams, 2);
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(AcquireFormat(device, combined, 0), eightSets);
    // Compares the bits and not the instance, unlike the stream before it.
    EXPECT_EQ(AcquireFormat(device, combined, 1)->FormatBits(), entered->FormatBits());

    // The cache keeps a sorted copy of a format that comes unsorted, and leaves the one it was given alone.
    VertexFormat unsorted;
    // Tangent before position is the wrong way round for the cache, whose copy must have them
    // swapped.
    unsorted.AddField({EVertexFieldUsage::Tangent, EVertexFieldType::Float3});
    unsorted.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
    AVertexFormat* const sorted = formats.Acquire(&unsorted);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->Field(0).FieldUsage(), EVertexFieldUsage::Position);
    EXPECT_EQ(sorted->Field(1).FieldUsage(), EVertexFieldUsage::Tangent);
    EXPECT_EQ(unsorted.Field(0).FieldUsage(), EVertexFieldUsage::Tangent);
}

/// A resource of no kind in particular, which can be copied.
class PlainResource : public IDeviceResource {
public:
    // The overrides do as little as they can, so what a copy or an assignment carries over comes
    // from the base class.
    explicit PlainResource(AVirtualDevice* device) : IDeviceResource(device) {}
    PlainResource(const PlainResource&) = default;
    PlainResource& operator=(const PlainResource&) = default;

    // Sets the base's protected fields directly, so that the source differs from a resource just
    // made.
    void Made(EResourceUsage usage, EAccessFlags access) {
        mUsage = usage;
        mAccess = access;
    }
    void Name(UString*) override {}
    UString* Name() const override { return nullptr; }
    AResourceCache* Owner() const override { return nullptr; }
    std::uint64_t SizeInMemory(EMemoryScope) const override { return 0; }
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}
    int CurObjectCount() const override { return 0; }
};

// A copy takes the source's usage, access, state, client and device, and the stamp of this frame; an
// assignment takes the source's stamp too. Each holds the device while it lives.
TEST_F(Caches, ACopyOrAnAssignmentTakesWhatTheResourceWasMadeFor) {
    const AutoPtr<PlainResource> source = new PlainResource(mDevice);
    source->Made(EResourceUsage::Dynamic, EAccessFlags::ReadWrite);
    source->State(EResourceState::Valid);
    source->Client(this);
    // Seven frames ahead of now, so that the two rules give different stamps: a copy takes the
    // current frame, an assignment the source's value.
    source->FrameStamp(Sys::FrameStamp() + 7);
    // Counted once the source already holds the device, so the two extra holders expected below
    // are the copy and the assigned one.
    const int holders = mDevice->RefCount();
    // `assigned` starts without a device, so its hold on one can come from the assignment alone.
    const AutoPtr<PlainResource> copy = new PlainResource(*source), assigned = new PlainResource(nullptr);
    *assigned = *source;
    for (const PlainResource* other : {copy.Get(), assigned.Get()}) {
        EXPECT_EQ(std::tuple(other->Usage(), other->Access(), other->State(), other->Client(),
                             other->VirtualDevice()),
                  std::tuple(EResourceUsage::Dynamic, EAccessFlags::ReadWrite, EResourceState::Valid,
                             static_cast<void*>(this), mDevice));
    }
    EXPECT_EQ(copy->FrameStamp(), Sys::FrameStamp());
    EXPECT_EQ(assigned->FrameStamp(), source->FrameStamp());
    EXPECT_EQ(mDevice->RefCount(), holders + 2);
    *assigned = PlainResource(nullptr);
    EXPECT_EQ(assigned->VirtualDevice(), nullptr);
    // Assigning from a resource without a device must also give up the old hold, which leaves the
    // copy as the one extra holder.
    EXPECT_EQ(mDevice->RefCount(), holders + 1);
}

TEST_F(Caches, TheConstantsCacheTakesNoBufferBackFromNothing) {
    ConstantsCache& constants = mDevice->Caches().Constants();
    constants.Release(nullptr);
    // The type is written out because a bare 0 could also convert to a null pointer.
    EXPECT_EQ(constants.Acquire(std::uint32_t{0}), nullptr);
}

// The device is asked for as many queries as the pool keeps.
TEST_F(Caches, TheQueryPoolMakesNoMoreThanItKeeps) {
    QueryCache& queries = mDevice->Caches().Queries();
    // Empties the record of device calls, so that queries asked for earlier do not enter the
    // count.
    TakeCalls(mDevice);
    ASSERT_NE(queries.Acquire(), nullptr);
    EXPECT_GT(queries.Count(), 0);
    EXPECT_EQ(TakeCalls(mDevice, "CreateQuery").size(), std::size_t(queries.Count()));
    // The pool makes its queries itself.
    EXPECT_FALSE(queries.Add(nullptr));
    EXPECT_THAT(Messages(), testing::ElementsAre("can't add to query cache"));
}

TEST_F(Caches, SuccessiveCrawlsShareOutTheEntriesEvenly) {
    std::vector<AutoPtr<TestResource>> resources;
    for (int i = 0; i < 1000; ++i) {
        resources.push_back(mOwning.Make());
    }
    // Counts the entries visited exactly so many times. The vector holds a reference to each, so
    // dropped entries can still be asked.
    const auto visited = [&](int times) {
        return std::ranges::count_if(resources, [=](TestResource* r) { return r->visits == times; });
    };

    // The manager takes a percentage: 10 percent of 1000 entries are 100 visits.
    mDevice->Caches().FreeCrawl(10.0f);
    EXPECT_EQ(visited(1), 100);
    // Even 0 percent visits a minimum number, and those must be entries that the first crawl did
    // not reach.
    mDevice->Caches().FreeCrawl(0.0f);
    EXPECT_EQ(visited(1), 100 + ObjModel::mMinimumItemCheckWhenFreeCrawl);
    // The cache's own crawl takes a number of entries, not a percentage. Together with the two
    // crawls before it this makes exactly 1000 visits, so one entry visited twice would leave
    // another unvisited.
    mOwning.FreeCrawl(900 - ObjModel::mMinimumItemCheckWhenFreeCrawl);
    EXPECT_EQ(visited(1), 1000);

    // Dropping entries on the way must not make the crawl skip or repeat any.
    for (std::size_t i = 0; i < resources.size(); i += 3) {
        // Makes every third entry, from index 0 to 999, far too old. That is 334 entries, which
        // leaves 666 of the 1000 in the cache.
        resources[i]->FrameStamp(Sys::FrameStamp() - 1000);
    }
    // Asks for more visits than there are entries; a crawl still visits each one at most once.
    mOwning.FreeCrawl(5000);
    EXPECT_EQ(visited(2), 1000);
    EXPECT_EQ(mOwning.Count(), 666);
}

/// An entry that takes another out of its cache as it goes.
class Leader : public TestResource {
public:
    Leader(AResourceCache* owner, TestResource* follower)
        : TestResource(owner), mCache(owner), mFollower(follower) {}

    // Calls the base so that the visit is recorded, but ignores its answer: the leader always
    // reports itself as disposed, after taking the follower out in the middle of the crawl.
    bool DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure) override {
        TestResource::DisposeOld(now, ageLimit, systemPressure, devicePressure);
        mCache->Remove(mFollower);
        return true;
    }

private:
    AResourceCache* mCache;
    // Not a counted reference; the test keeps the follower alive for longer than the leader needs
    // it.
    TestResource* mFollower;
};

TEST_F(Caches, ACrawlEndsWhereDisposingHasEmptiedTheCache) {
    const AutoPtr<TestResource> follower = mOwning.Make();
    const AutoPtr<Leader> leader = new Leader(&mOwning, follower);
    ASSERT_TRUE(mOwning.InternalAdd(leader));
    // Asks for two visits. The leader, entered last, is visited first and empties the cache, so
    // the crawl has to notice that the follower's place is gone instead of reading past the end.
    mOwning.FreeCrawl(2);
    EXPECT_EQ(mOwning.Count(), 0);
    EXPECT_EQ(std::pair(leader->visits.load(), follower->visits.load()), std::pair(1, 0));
}

/// A host's cache that counts the crawls that it is asked for.
class CountingCache : public OwningCache {
public:
    using OwningCache::FreeCrawl;
    using OwningCache::OwningCache;

    // Counts the calls that reach the cache through the virtual function, which is how the test
    // sees whether the manager passed it over.
    void FreeCrawl(int count) override {
        ++crawls;
        OwningCache::FreeCrawl(count);
    }

    std::atomic<int> crawls = 0;
};

// A cache whose lock another thread holds is passed over, and asked again once it is free.
TEST_F(Caches, ACrawlPassesOverACacheThatAnotherThreadHolds) {
    CountingCache& cache = Install<CountingCache>();
    const AutoPtr<TestResource> resource = cache.Make();
    // `held` tells the test that the lock is taken, and `done` tells the thread to let it go.
    // Without the first, the crawl could run before the lock is held.
    std::promise<void> held, done;
    std::thread holder([&] {
        const Threads::Lock lock(cache.SyncRoot());
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    // Must return without waiting for the lock: the holder lets go only after `done` is set
    // further down, so a crawl that blocked here would never end.
    mDevice->Caches().FreeCrawl(100.0f);
    const int whileHeld = cache.crawls;
    // The qualified call goes round the counting override, so `crawls` still counts the manager's
    // requests alone.
    cache.OwningCache::FreeCrawl(100); // The cache's own crawl passes over it too.
    const int visitedWhileHeld = resource->visits;
    done.set_value();
    holder.join();
    // Drops the calls made by the first crawl, so that the one `EndPaging` found below belongs to
    // the second.
    TakeCalls(mDevice);
    mDevice->Caches().FreeCrawl(100.0f);
    EXPECT_EQ(std::pair(whileHeld, cache.crawls.load()), std::pair(0, 1));
    EXPECT_THAT(TakeCalls(mDevice, "EndPaging"), ElementsAre("EndPaging()")) << "each crawl ends the paging";
    EXPECT_EQ(std::pair(visitedWhileHeld, resource->visits.load()), std::pair(0, 1));
}

TEST_F(Caches, IndicesAndNamesAgreeWithAModelThroughRandomChanges) {
    // The fixed seed gives the same sequence of steps in each run, so a failure can be repeated.
    std::mt19937 random(1);
    // Mirrors what the cache should hold. The keys are interned names, compared by pointer, and
    // the values keep the entries alive, since this cache does not own them.
    std::map<UString*, AutoPtr<TestResource>> model;
    for (int step = 0; step < 500; ++step) {
        // Twenty names over 500 steps make taken names frequent, so both branches run often.
        UString* name = Intern(std::to_wstring(random() % 20));
        const auto held = model.find(name);
        if (held == model.end()) {
            model[name] = mNamed.Make(name);
        } else {
            EXPECT_EQ(mNamed.Make(name)->CacheIndex(), -1) << "the name is taken";
            if (random() % 2) {
                // Gives the entry a name that is in use in the model, perhaps its own. The cache
                // must go on finding and removing it by the name under which it was entered.
                held->second->Name(model.begin()->first); // Renaming must not confuse the cache.
            }
            if (random() % 2) {
                EXPECT_TRUE(mNamed.Remove(held->second));
                EXPECT_EQ(held->second->CacheIndex(), -1);
            }
            // Releases the model's reference, so the entry must not be used through `held` after
            // this.
            model.erase(held); // The last release takes it out, if nothing else did.
            EXPECT_EQ(mNamed.GetResource(name), nullptr);
        }

        ASSERT_EQ(mNamed.Count(), static_cast<int>(model.size()));
        for (const auto& [key, resource] : model) {
            // Checked after each step, because a removal can move other entries to new indices
            // while their names must still lead to them.
            ASSERT_EQ(mNamed.GetResource(key), resource);
            ASSERT_EQ(mNamed[mNamed.IndexOf(key)], resource);
        }
    }
}

TEST_F(Caches, MisuseIsRefusedWithAWarning) {
    const AutoPtr<TestResource> resource = mOwning.Make();
    EXPECT_FALSE(mOwning.InternalAdd(nullptr));
    // The resource was made for the other cache, and a cache accepts only resources that name it
    // as their owner.
    EXPECT_FALSE(mNamed.InternalAdd(resource));
    EXPECT_FALSE(mOwning.InternalAdd(resource));
    // The count itself is the first index out of range.
    EXPECT_EQ(mDevice->Caches().ResourceCache(mDevice->Caches().ResourceCacheCount()), nullptr);
    // The four messages must come in the order of the four calls above.
    EXPECT_THAT(Messages(),
                ElementsAre("Resource must exist.", "Bad owner.",
                            "Attempting to add existing resource again to the cache.", "index out of range"));

    EXPECT_FALSE(mNamed.Remove(resource));
    // The cache holds one entry, at index 0, so 1 is already past the end.
    EXPECT_FALSE(mOwning.RemoveAt(1));
    EXPECT_FALSE(mNamed.RemoveAt(0)) << "an empty list of names";
    const AutoPtr<TestResource> named = new TestResource(&mNamed, VYR_NAME(L"named"));
    EXPECT_TRUE(mNamed.InternalAdd(named)) << "what is entered says so";
    EXPECT_FALSE(mNamed.InternalAdd(AutoPtr<TestResource>(new TestResource(&mNamed, VYR_NAME(L"named")))))
        << "the name is taken";
    EXPECT_EQ(mOwning[-1], nullptr);
    // None of the refused calls has added or removed anything.
    EXPECT_EQ(mOwning.Count(), 1);
}

TEST_F(Caches, AResourceThatFoundNoRoomCanBeAddedLater) {
    // Made before the allocator starts to fail, so that the failure strikes the adding and not the
    // making.
    const AutoPtr<TestResource> resource = new TestResource(&mOwning);
    {
        TestAllocator allocator;
        allocator.Fail(true);
        EXPECT_FALSE(mOwning.InternalAdd(resource));
    }
    // The failed attempt must leave no trace in the resource: if it were marked as entered, this
    // call would be refused as a repeated add.
    EXPECT_TRUE(mOwning.InternalAdd(resource));
}

TEST_F(Caches, ClearingTakesOneClientsEntriesOrAll) {
    for (int i = 0; i < 6; ++i) {
        // The odd numbers 1, 3 and 5 get this client, so clearing for it takes three entries and
        // leaves three.
        mOwning.Make()->Client(i % 2 ? this : nullptr);
    }
    const AutoPtr<TestResource> named = mNamed.Make(VYR_NAME(L"name"));
    mOwning.Clear(this);
    EXPECT_EQ(mOwning.Count(), 3);

    mDevice->Caches().NotifyDeviceLost();
    mDevice->Caches().NotifyDeviceRestored();
    EXPECT_EQ(named->losses + named->restorations, 2);
    EXPECT_TRUE(mNamed.NotifyDeviceLost() && mNamed.NotifyDeviceDispose() && mNamed.NotifyDeviceRestored());

    mDevice->Caches().ClearResourceCaches();
    // The three remaining owned entries are destroyed with the clearing; `named` survives because
    // the test holds it.
    EXPECT_EQ(TestResource::NetObjectCount(), 1);
    EXPECT_EQ(named->CacheIndex(), -1);
    EXPECT_EQ(mNamed.GetResource(named->Name()), nullptr);

    // Cleared, it is entered afresh under another name, which goes with it.
    named->Name(VYR_NAME(L"renamed"));
    // The name is changed while the resource is outside the cache, so the entry goes in and out
    // under the new one.
    ASSERT_TRUE(mNamed.InternalAdd(named));
    EXPECT_TRUE(mNamed.Remove(named));
    EXPECT_EQ(mNamed.GetResource(VYR_NAME(L"renamed")), nullptr);
}

// The last release of an entry that its cache does not own takes it out, and says that nothing holds it.
TEST_F(Caches, TheLastReleaseOfAnUnownedEntryCountsDownToNothing) {
    auto* resource = new TestResource(&mNamed, VYR_NAME(L"held"));
    // Two references are taken by hand. Entering the cache adds none, which is why the first
    // release gives 1 and the entry can still be found.
    resource->AddRef();
    resource->AddRef();
    ASSERT_TRUE(mNamed.InternalAdd(resource));
    EXPECT_EQ(resource->ReleaseRef(), 1);
    EXPECT_EQ(mNamed.GetResource(VYR_NAME(L"held")), resource);
    // Destroys the resource, so the checks after it ask by name and no longer use the pointer.
    EXPECT_EQ(resource->ReleaseRef(), 0);
    EXPECT_EQ(mNamed.GetResource(VYR_NAME(L"held")), nullptr);
    EXPECT_EQ(TestResource::NetObjectCount(), 0);
}

TEST_F(Caches, ALoweredLimitGrowsBackByATenthEachCrawl) {
    ObjModel::GPUMemoryLimit(1'150'000);
    const std::uint64_t system = ObjModel::mSysMemoryLimit;
    ObjModel::CPUMemoryLimit(2'300'000);
    // Lowers the monitor's limits below the configured ones, from which they are to climb back.
    mMonitor.DeviceMemoryLimit(1'000'000);
    mMonitor.SystemMemoryLimit(2'000'000);
    // A tenth on 1,000,000 gives 1,100,000. Another tenth would give 1,210,000, but the configured
    // limit stops it at 1,150,000, where it then stays. The system limits are twice as large and
    // follow the same steps.
    for (const std::uint64_t expected : {1'100'000, 1'150'000, 1'150'000}) {
        mDevice->Caches().FreeCrawl(1.0f);
        EXPECT_EQ(mMonitor.DeviceMemoryLimit(), expected);
        EXPECT_EQ(mMonitor.SystemMemoryLimit(), 2 * expected);
    }
    ObjModel::CPUMemoryLimit(system);
    mMonitor.SystemMemoryLimit(system);
}

TEST_F(Caches, ADeviceHoldsItsCachesInTheOrderOfTheirDependence) {
    const ACacheManager& caches = mDevice->Caches();
    std::string names;
    // Stops at the first cache that the fixture added, so the list holds the device's own caches
    // alone.
    for (int i = 0; caches.ResourceCache(i) != &mOwning; ++i) {
        ACache* cache = caches.ResourceCache(i);
        names += ToUtf8(cache->Name()->View()) + ' ';
        ACache* named = caches.ResourceCache(cache->Name());
        ASSERT_NE(named, nullptr);
        // Compares the names and not the caches: `ShaderStageSetCache` occurs twice in the list,
        // and a search by name can answer only one of them.
        EXPECT_EQ(named->Name(), cache->Name());
    }
    EXPECT_EQ(caches.ResourceCache(VYR_NAME(L"BufferCache")), caches.ResourceCache(0));
    EXPECT_EQ(caches.ResourceCache(VYR_NAME(L"NoSuchCache")), nullptr);
    EXPECT_THAT(names,
                testing::StartsWith("BufferCache FormatCache SamplerStateCache RenderStateCache "
                                    "ShaderStageSetCache QueryCache TargetCache TextureCache EffectCache "
                                    "EffectInstanceCache DeviceContextCache ConstantsCache "
                                    "ShaderStageSetCache IESCache LightCache "));
}

TEST_F(Caches, TheLineStyleCacheAppearsOnceItsClassIsKnown) {
    // The prototype that the class factory copies. It belongs to no device, and the object count
    // shows how many instances are alive.
    struct LineStyleCache : OwningCache, IClone, NetObjectCountImpl<LineStyleCache> {
        LineStyleCache() : OwningCache(nullptr) { Name(VYR_NAME(L"LineStyleCache")); }
        IClone* Clone() const override { return new LineStyleCache; }
    };

    ACacheManager& caches = Sys::Caches();
    EXPECT_EQ(caches.LineStyles(), nullptr);
    // Before this there was no prototype to copy, so the request above gave null. Now the next
    // request can make the cache.
    ObjModel::Factory().AddObject(VYR_NAME(L"LineStyleCache"), new LineStyleCache);

    // With the list of caches full, and no memory for more, the one made is not kept.
    const auto addGrows = [&] {
        // Made before the probe starts to count, so that an allocation seen afterwards comes from
        // the list of caches and not from the filler.
        auto* filler = new OwningCache(nullptr);
        const TestAllocator probe;
        caches.AddResourceCache(filler);
        return probe.Allocations() > 0;
    };
    constexpr int kPatience = 1000;
    int tries = 0;
    // Adds fillers until one makes the list grow, which is the moment when its capacity can be
    // worked out.
    while (!addGrows() && ++tries < kPatience) {
    }
    // If the growth comes with the 17th cache, for example, the capacity is taken as 34, and the
    // next loop adds 17 more to fill it.
    const int capacity = 2 * caches.ResourceCacheCount(); // Grown from one short of this half.
    while (caches.ResourceCacheCount() < capacity && ++tries < kPatience) {
        addGrows();
    }
    // Both loops share one count of tries; running out of them means that the list was never
    // brought to the full state that the next step needs.
    ASSERT_LT(tries, kPatience);
    {
        TestAllocator allocator;
        allocator.Fail(true); // The copy of the prototype is made by this program's own allocator.
        // The copy can be made, but the full list cannot grow to take it, so the answer is null.
        EXPECT_EQ(caches.LineStyles(), nullptr);
    }
    EXPECT_EQ(NetObjectCountImpl<LineStyleCache>::NetObjectCount(), 1) << "only the prototype";

    const int count = caches.ResourceCacheCount();
    // With memory available again the same request succeeds, so the failure before it has not been
    // remembered. The second request must answer the same cache, and the count may rise by one
    // only.
    ACache* lineStyles = caches.LineStyles();
    EXPECT_EQ(caches.LineStyles(), lineStyles);
    EXPECT_EQ(caches.ResourceCacheCount(), count + 1);
    EXPECT_EQ(caches.ResourceCache(VYR_NAME(L"LineStyleCache")), lineStyles);
}

} // namespace
} // namespace Vyr::Test
