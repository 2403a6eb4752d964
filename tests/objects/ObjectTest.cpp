/*
 * Tests the object model: class identity, reference counts, attachments, the class factory,
 * messages, plug-ins and memory pools. A few small classes stand for the kinds of ownership there
 * are, shared by count, deletable by a single owner, or merely clonable. Their live-object
 * counters turn each leak or double deletion into a failure when a test ends. Several tests change
 * process-wide state, such as the message handler, and put it back before they end, as later tests
 * rely on it.
 */
#include "support/Messages.h"
#include "support/TestAllocator.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/FixedBlockAllocator.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/Object.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/PluginHandler.h"
#include "vyr/objects/World.h"

#include <gmock/gmock.h>

#include <array>
#include <map>
#include <memory>
#include <set>

namespace Vyr::Objects {
namespace {

using testing::ElementsAre;

// The counted kind: it is deleted when its last reference goes. Its next member lets one shape own
// another, which the assignment tests need.
class Shape : public IPlugInObject, public ARefCounted, public NetObjectCountImpl<Shape> {
public:
    VYR_OBJECT(Shape, ARefCounted, L"Test.Shape")

    using IPlugInObject::IPlugInObject;
    IClone* Clone() const override { return new Shape(*this); }
    // Names the group under which the factory's ClassList finds this class.
    UString* SuperClass() const override { return VYR_NAME(L"Shapes"); }

    AutoPtr<Shape> next;
};

// Carries a second counter of its own besides the inherited one, so a live Circle counts as a
// Circle and also as a Shape.
class Circle : public Shape, public NetObjectCountImpl<Circle> {
public:
    VYR_OBJECT(Circle, Shape, L"Test.Circle")
};

// The kind without a reference count: it has one owner at a time, which deletes it through
// IDelete.
class Note : public IDelete, public IClone, public NetObjectCountImpl<Note> {
public:
    VYR_COUNTED(Note)

    IClone* Clone() const override { return new Note(*this); }
};

/// Clones into something that cannot be deleted as an attachment.
class Seal : public IClone, public NetObjectCountImpl<Seal> {
public:
    VYR_COUNTED(Seal)

    IClone* Clone() const override { return new Seal(*this); }
};

// Can be attached itself, but its clone is a Seal, which lacks IDelete. Copying such an attachment
// must therefore drop the clone.
class SealedNote : public IDelete, public IClone {
public:
    VYR_COUNTED(SealedNote)

    IClone* Clone() const override { return new Seal; }
};

class Terrain : public IWorld, public NetObjectCountImpl<Terrain> {
public:
    VYR_OBJECT(Terrain, IWorld, L"Test.Terrain")
};

// TearDown runs after the test's local pointers are gone, so whatever still counts as alive was
// leaked. A test that keeps an object in static storage would fail here.
class CountedObjects : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(Shape::NetObjectCount(), 0);
        EXPECT_EQ(Note::NetObjectCount(), 0);
        EXPECT_EQ(Seal::NetObjectCount(), 0);
    }
};

TEST_F(CountedObjects, AnswerForEachClassOfTheirChain) {
    const AutoPtr<ARefCounted> circle = new Circle;
    // Copying a Circle into a Shape keeps the Shape part only, so the result no longer answers to
    // Circle. The copy also starts a reference count of its own instead of taking over the
    // original's.
    const AutoPtr<Shape> shape = new Shape(*InterfaceCast<Circle>(circle.Get()));
    EXPECT_EQ(InterfaceCast<Shape>(circle.Get()), static_cast<Shape*>(circle.Get()));
    EXPECT_EQ(InterfaceCast<Circle>(shape.Get()), nullptr);
    EXPECT_EQ(circle->ClassName(), Intern(L"Test.Circle"));

    EXPECT_EQ(shape->RefCount(), 1);
    // Each object reports the counter of its own class: two Shapes live, one of them inside the
    // Circle, but one Circle only.
    EXPECT_EQ(shape->CurObjectCount(), 2);
    EXPECT_EQ(circle->CurObjectCount(), 1);

    const AutoPtr<ARefCounted> terrain = new Terrain;
    // Compares with a static_cast because a base inside a class with several bases may lie at
    // another address than the object.
    EXPECT_EQ(InterfaceCast<IWorld>(terrain.Get()),
              static_cast<IWorld*>(InterfaceCast<Terrain>(terrain.Get())));
    EXPECT_EQ(InterfaceCast<Shape>(terrain.Get()), nullptr);
}

// The counts that a leak check reads: each class with live objects, by its readable name.
TEST_F(CountedObjects, AreListedByClassWhileAnyLives) {
    const auto live = [] {
        std::map<std::string, int> counts;
        // The visitor is a plain function pointer with a user pointer beside it, so the lambda
        // captures nothing and reaches the map through that argument.
        VisitLiveObjectCounts(
            [](void* user, const char* name, int count) {
                (*static_cast<std::map<std::string, int>*>(user))[name] = count;
            },
            &counts);
        return counts;
    };
    // The key is the full readable name with its namespaces; a class moved elsewhere needs a new
    // text here.
    const std::string note = "Vyr::Objects::(anonymous namespace)::Note";
    EXPECT_FALSE(live().contains(note));
    {
        const std::unique_ptr<Note> first(new Note), second(new Note);
        EXPECT_EQ(live()[note], 2);
    }
    EXPECT_FALSE(live().contains(note)) << "a class without live objects is left out";
}

// A reference count answers what it became, and the last release deletes.
TEST_F(CountedObjects, CountTheirReferences) {
    // A new object starts at zero references, so the first AddRef answers 1. The test holds it by
    // a raw pointer in order to see each step.
    Shape* shape = new Shape;
    EXPECT_EQ(shape->AddRef(), 1);
    EXPECT_EQ(shape->AddRef(), 2);
    EXPECT_EQ(shape->ReleaseRef(), 1);
    EXPECT_EQ(shape->RefCount(), 1);
    EXPECT_EQ(Shape::NetObjectCount(), 1);
    // From here on the pointer dangles, so the next check reads the class counter and not the
    // object.
    EXPECT_EQ(shape->ReleaseRef(), 0);
    EXPECT_EQ(Shape::NetObjectCount(), 0);
    EXPECT_EQ(ARefCounted::InterfaceID(), Intern(L"Vyr.Objects.ARefCounted"));
}

TEST_F(CountedObjects, SurviveAssignmentFromWhatTheyOwn) {
    AutoPtr<Shape> head = new Shape;
    head->next = new Shape;
    head->next->next = new Circle;
    // The old head owns the object being assigned, so the new one must gain its reference before
    // the old one is let go. Three shapes become two.
    head = head->next;
    // The source pointer itself lies inside the object that this assignment deletes, so it has to
    // be emptied before the release. Two shapes become one.
    head = std::move(head->next);
    // Assigning the pointer already held must not pass through a count of zero, which would delete
    // the last shape.
    head = head.Get();
    EXPECT_EQ(head->ClassName(), Circle::InterfaceID());
    EXPECT_EQ(Shape::NetObjectCount(), 1);
}

TEST_F(CountedObjects, WithoutACountAreHandedOver) {
    AutoPtr<Note, Atomic> first = new Note;
    // Without a count, assigning the same pointer again must be recognised, or the note would be
    // deleted while still held.
    first = first.Get();
    // Copying moves the object, since two owners without a count would both delete it. The source
    // is left null.
    const AutoPtr<Note, Atomic> second = first;
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(Note::NetObjectCount(), 1);
}

TEST_F(CountedObjects, AreSharedOrClonedAsAttachments) {
    UString* const shapeKey = Intern(L"shape");
    UString* const noteKey = Intern(L"note");
    AAttachable holder;
    EXPECT_FALSE(holder.SetIDeleteAttachment(noteKey, nullptr));
    // The holder takes the only reference to the new Shape, so replacing the attachment later
    // deletes it.
    EXPECT_TRUE(holder.AddRefCountedAttachment(shapeKey, new Shape));
    // The AutoPtr owns the refused Shape and deletes it at the end of the statement.
    EXPECT_FALSE(holder.AddRefCountedAttachment(shapeKey, AutoPtr(new Shape))) << "the name is taken";
    {
        const AutoPtr<Shape> replacement = new Shape;
        EXPECT_TRUE(holder.SetRefCountedAttachment(shapeKey, replacement));
        // One reference is the local pointer's and one the holder's; leaving the block brings the
        // count down to 1, which the check after copying builds on.
        EXPECT_EQ(replacement->RefCount(), 2) << "held by the holder too";
    }
    EXPECT_TRUE(holder.AddIDeleteAttachment(noteKey, new Note));
    EXPECT_TRUE(holder.SetIDeleteAttachment(noteKey, new Note));
    // Sets the note that is already there, which must not be deleted as the one replaced.
    EXPECT_TRUE(holder.SetIDeleteAttachment(noteKey, holder.GetAttachmentIDeleteData(noteKey)));
    // The two kinds have separate lookups: a name held by the other kind answers null instead of a
    // wrongly typed pointer.
    EXPECT_EQ(holder.GetAttachmentRefCountedData(noteKey), nullptr);

    UString* const sealKey = Intern(L"seal");
    EXPECT_TRUE(holder.AddIDeleteAttachment(sealKey, new SealedNote));

    // What the copy held before is replaced by what the holder has.
    AAttachable copy;
    UString* const ownKey = Intern(L"own");
    EXPECT_TRUE(copy.AddIDeleteAttachment(ownKey, new Note));
    // Counted attachments are shared and the others cloned. The Shape goes from 1 reference to 2,
    // and the Notes are then the holder's and its clone, 2 in all, as the copy's own one is
    // deleted.
    copy.CloneAttachments(holder);
    EXPECT_EQ(copy.GetAttachmentIDeleteData(ownKey), nullptr);
    EXPECT_FALSE(copy.RemoveAttachment(ownKey)) << "gone already";
    EXPECT_EQ(copy.GetAttachmentRefCountedData(shapeKey)->RefCount(), 2);
    EXPECT_EQ(Note::NetObjectCount(), 2);
    // The Seal made by cloning cannot be held as IDelete, so it is not attached. TearDown checks
    // that it was deleted as well.
    EXPECT_EQ(copy.GetAttachmentIDeleteData(sealKey), nullptr);

    // A clone that finds no room in the list is deleted again.
    AAttachable noted, empty;
    EXPECT_TRUE(noted.AddIDeleteAttachment(noteKey, new Note));
    // Three at this point: one each in holder, copy and noted.
    const int notes = Note::NetObjectCount();
    // Moves the point of failure forward by one allocation per round, so that each step of cloning
    // and listing gets its turn to fail.
    for (int granted = 0; granted < 3; ++granted) {
        Vyr::Test::TestAllocator heap;
        heap.FailAfter(granted);
        empty.CloneAttachments(noted);
        const bool cloned = empty.GetAttachmentIDeleteData(noteKey) != nullptr;
        // Either the clone is attached and counts one more, or nothing of it remains; a clone made
        // but not listed would show as a leak.
        EXPECT_EQ(Note::NetObjectCount(), notes + (cloned ? 1 : 0)) << granted;
        heap.Fail(false);
        empty.ClearAttachments();
    }
}

TEST_F(CountedObjects, AreMadeByTheFactoryFromTheFirstPrototype) {
    UString* const name = Intern(L"Square");
    ClassFactory factory;
    const AutoPtr square = new Shape(name);
    EXPECT_TRUE(factory.AddObject(square));
    EXPECT_FALSE(factory.AddObject(square));
    // The name is taken, so the factory must dispose of the refused Note; nobody else holds it,
    // and TearDown would find it.
    EXPECT_FALSE(factory.AddObject(name, new Note));
    // A Note has no name of its own, so without an explicit one there is nothing to register it
    // under.
    EXPECT_FALSE(factory.AddObject(new Note));
    EXPECT_TRUE(factory.AddObject(Intern(L"Note"), new Note));
    EXPECT_TRUE(factory.AddObject(Intern(L"Seal"), new Seal)); // Neither counted nor deletable: deleted.

    // Create hands over an unowned object, so the AutoPtr takes the reference that deletes it
    // after the check.
    EXPECT_EQ(AutoPtr<Shape>(factory.CreateAs<Shape>(name))->Name(), name);
    // The prototype is a Shape, so its clone fails the cast to Note. CreateAs then has to delete
    // that clone before it answers null.
    EXPECT_EQ(factory.CreateAs<Note>(name), nullptr);
    ListOfPUStrings shapes;
    // Only prototypes whose SuperClass is the given group are listed, which leaves out the Note
    // and the Seal.
    factory.ClassList(Intern(L"Shapes"), shapes);
    EXPECT_THAT(std::vector(shapes.begin(), shapes.end()), ElementsAre(name));

    EXPECT_TRUE(factory.RemoveObject(name));
    EXPECT_EQ(factory.Create(name), nullptr);
    EXPECT_FALSE(factory.RemoveObject(name)) << "removed already";
}

TEST(ObjModel, HandsMessagesToTheHostsHandlerOrElseToTheErrorStream) {
    {
        // The log receives the messages for the length of this block only. Once it is gone, the
        // same calls write to standard error.
        Vyr::Test::MessageLog log;
        // The null part is skipped without a trace, and the code is added in parentheses.
        ObjModel::Warning(L"Can't open: ", L"a.dds", nullptr, L"twice", 5);
        EXPECT_THAT(log.Take(), ElementsAre("Can't open: a.dds twice (code 5)"));
        const KString text(L"Can't read: "), detail(L"b.dds");
        ObjModel::Warning(&text, &detail);
        ObjModel::Error(&text, nullptr);
        EXPECT_THAT(log.Take(), ElementsAre("Can't read: b.dds", "Can't read: "));
    }
    testing::internal::CaptureStderr();
    ObjModel::Error(L"Can't open: ", L"a.dds");
    ObjModel::Warning(L"Late");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vyr error: Can't open: a.dds\nVyr warning: Late\n");
}

// Each severity carries its own switch for dialogs to the handler; both start on.
TEST(ObjModel, TellsTheHandlerWhetherAMessageMayShowADialog) {
    struct Flags : IMessageHandler {
        // Keeps the flag of each message in order, so a single list shows what both severities
        // were told.
        void OnMessage(const Message& message) override { seen.push_back(message.mayShowDialog); }
        std::vector<bool> seen;
    } flags;
    // The handler is process-wide and flags is local, so the previous one must be back in place
    // before flags goes out of scope.
    IMessageHandler* const previous = ObjModel::MessageHandler();
    ObjModel::MessageHandler(&flags);
    EXPECT_TRUE(ObjModel::ErrorDialogEnabled());
    EXPECT_TRUE(ObjModel::WarningDialogEnabled());
    // The first round allows dialogs for errors only and records true, false; the second allows
    // them for warnings only and records false, true.
    for (const auto& [errors, warnings] : {std::pair(true, false), std::pair(false, true)}) {
        ObjModel::ErrorDialogEnabled(errors);
        ObjModel::WarningDialogEnabled(warnings);
        ObjModel::Error(L"e");
        ObjModel::Warning(L"w");
    }
    ObjModel::ErrorDialogEnabled(true);
    ObjModel::WarningDialogEnabled(true);
    ObjModel::MessageHandler(previous);
    EXPECT_THAT(flags.seen, ElementsAre(true, false, false, true));
}

TEST(ObjModel, GivesBlocksBackToTheAllocatorInForce) {
    const Vyr::Test::TestAllocator allocator;
    VyrDelete(VyrAllocate(24));
    VyrDelete(nullptr);
    // One allocation and one free: deleting null does not reach the allocator.
    EXPECT_EQ(std::pair(allocator.Allocations(), allocator.Frees()), std::pair(1, 1));
}

TEST(PluginHandler, LooksForABareNameInThePluginDirectoryOnly) {
    // The system's loader would find this library on its own search path, so null shows that a
    // bare name is not left to that search.
    EXPECT_EQ(PluginHandler::AttachPlugin(Intern(L"libm.so.6")), nullptr);

    const PluginHandler::Handle module = PluginHandler::AttachPlugin(Intern(L"libVyrObjects.so"));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(PluginHandler::FreePlugin(module));
    // The first call took the handle out of the attached ones, so a second one is refused instead
    // of unloading something twice.
    EXPECT_FALSE(PluginHandler::FreePlugin(module));
    // Without a plug-in nothing is looked up, not even among the symbols already loaded.
    EXPECT_EQ(PluginHandler::GetProcAddress(nullptr, "malloc"), nullptr);
}

TEST(MemoryScheduler, CrawlsADevicesHoldersAndTheSharedOnes) {
    struct Holder : IFreeCrawlable {
        // Adds up the percentages. The test uses a different power of ten for each crawl, so the
        // digits of a sum tell which crawls reached the holder.
        void FreeCrawl(float percentage) override { crawled += percentage; }
        void ClearResourceCaches() override { ADD_FAILURE(); }

        float crawled = 0;
    } shared, first, second;
    // Only the addresses matter, as keys for two devices; a null device stands for holders shared
    // by all.
    const int devices[2] = {};

    AMemoryScheduler scheduler;
    scheduler.Add(nullptr, &shared);
    scheduler.Add(&devices[0], &first);
    scheduler.Add(&devices[1], &second);
    // Crawling one device also reaches the shared holder: shared and first gain 1, second nothing.
    scheduler.DeviceFreeCrawl(&devices[0], 1);
    scheduler.Remove(nullptr, &shared);
    scheduler.FreeCrawl(10);
    EXPECT_THAT((std::array{shared.crawled, first.crawled, second.crawled}), ElementsAre(1, 11, 10));

    // Were it listed twice, the crawl with 100 would count double and the final sum would be 1211
    // instead of 1111.
    scheduler.Add(&devices[0], &first); // Listed once.
    scheduler.FreeCrawl(100);
    // Without a holder, this removes all that the device had, so second misses the crawl with 1000
    // and stays at 110.
    scheduler.Remove(&devices[1]);
    scheduler.FreeCrawl(1000);
    scheduler.Add(&devices[1], &second);
    scheduler.Reset();
    scheduler.FreeCrawl(10000);
    EXPECT_THAT((std::array{shared.crawled, first.crawled, second.crawled}), ElementsAre(1, 1111, 110));
}

TEST(FixedBlockAllocator, HandsOutDistinctAlignedBlocksUpToItsLimit) {
    Vyr::Test::TestAllocator heap;
    // With 3 blocks to a chunk, 7 blocks need 3 chunks, the last of them not used in full. That is
    // the number of allocations expected below.
    constexpr int kLimit = 7;
    IFixedBlockAllocator* pool = ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(
        HeapManager::mDefaultHeapHandle, 24, 3, kLimit);
    ASSERT_NE(pool, nullptr);
    // Equal settings answer with the existing pool, and a null heap means the default one. The
    // limit is thus shared by all who ask for this pool.
    EXPECT_EQ(ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, 24, 3, kLimit), pool);
    EXPECT_GE(pool->BlockSize(), 24u);

    std::set<std::byte*> blocks;
    // Ends when the pool answers null at its limit; a pool that ignored the limit would keep the
    // loop running.
    while (void* block = pool->Allocate()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        // Writes the full promised size, as a user may, so the pool cannot rely on anything it
        // left inside a block that is handed out.
        std::fill_n(static_cast<std::byte*>(block), pool->BlockSize(), std::byte{0xA5});
        blocks.insert(static_cast<std::byte*>(block));
    }
    EXPECT_EQ(blocks.size(), std::size_t{kLimit});
    // The set is sorted by address, so it is enough to compare neighbours: a distance of at least
    // one block size rules out any overlap.
    for (auto first = blocks.begin(), next = std::next(first); next != blocks.end(); first = next++) {
        EXPECT_TRUE(*next - *first >= static_cast<std::ptrdiff_t>(pool->BlockSize()));
    }
    EXPECT_EQ(heap.Allocations(), 3);

    // A block that comes back is handed out again, without a further chunk.
    pool->Free(*blocks.begin());
    pool->Free(nullptr);
    // All 7 blocks are out except the one just returned, so it is the only possible answer. A null
    // kept by the call before would surface here instead.
    EXPECT_EQ(pool->Allocate(), *blocks.begin());
    EXPECT_EQ(heap.Allocations(), 3);
    // The creator answers the same settings with the same pool, so blocks kept here would go on
    // counting against its limit.
    for (std::byte* block : blocks) {
        pool->Free(block);
    }
}

TEST(FixedBlockAllocator, AnswersNullWhenTheHeapHasNoMemory) {
    Vyr::Test::TestAllocator heap;
    // The pool is made while the heap still works, so the failure below hits the chunk and not the
    // pool itself.
    IFixedBlockAllocator* pool = ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, 40, 32, -1);
    ASSERT_NE(pool, nullptr);
    heap.Fail(true);
    EXPECT_EQ(pool->Allocate(), nullptr);
    heap.Fail(false);
    // A failed attempt must leave the pool usable: once the heap has memory again, so does the
    // pool.
    void* block = pool->Allocate();
    EXPECT_NE(block, nullptr);
    pool->Free(block);

    // A block size of zero, or chunks of zero blocks, could never serve anything, so no pool is
    // made.
    EXPECT_EQ(ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, 0, 32, -1), nullptr);
    EXPECT_EQ(ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, 40, 0, -1), nullptr);
}

// The values that the header promises before a host changes any.
TEST(ObjModel, StartsWithTheMemorySettingsItsHeaderGives) {
    // These settings are process-wide and can be changed, so a test that alters one must restore
    // it, or this one depends on the order of running.
    EXPECT_THAT(
        (std::array{ObjModel::mThresholdForCPUMemoryPaging, ObjModel::mThresholdForHighCPUMemoryPressure,
                    ObjModel::mThresholdForGPUMemoryPaging, ObjModel::mThresholdForHighGPUMemoryPressure,
                    ObjModel::mLowMemoryThreshold}),
        ElementsAre(0.75f, 0.9f, 0.75f, 0.9f, 0.8f));
    EXPECT_THAT((std::array{ObjModel::mPercentageForFreeCrawl, ObjModel::mPercentageForLowMemoryFreeCrawl}),
                ElementsAre(5.0f, 50.0f));
    EXPECT_EQ(ObjModel::mMinimumItemCheckWhenFreeCrawl, 16);
    EXPECT_EQ(ObjModel::mDeviceMemoryLimit, AMemoryMonitor::DEFAULT_DEVICE_LIMIT);
    EXPECT_EQ(ObjModel::mSysMemoryLimit, AMemoryMonitor::DEFAULT_SYSTEM_LIMIT);
    EXPECT_FALSE(ObjModel::mFrontIsCCW);
    EXPECT_FALSE(ObjModel::mAggressivelyFreeTargets);
}

// The library is 16.0.2.0: it serves clients of the same major version built against it or an earlier one.
TEST(ObjModel, ServesClientsOfItsMajorVersionUpToItsOwn) {
    const struct {
        int major, minor, patch, build;
        bool served;
    } kCases[] = {
        {16, 0, 2, 0, true},  {16, 0, 1, 9, true},   {16, 0, 0, 0, true},  {16, 0, 2, 1, false},
        {16, 0, 3, 0, false}, {16, 1, 0, 0, false},  {15, 0, 2, 0, false}, {17, 0, 0, 0, false},
        {15, 9, 9, 9, false}, {17, -1, 0, 0, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Toolkit::CheckCompatibleVersion(c.major, c.minor, c.patch, c.build), c.served)
            << c.major << '.' << c.minor << '.' << c.patch << '.' << c.build;
    }
}

// Generated names give 0 for a member that no object owns, so no object may have that number.
TEST(ObjModel, NumbersObjectsFromOne) {
    const int first = ObjModel::NextUID();
    EXPECT_GT(first, 0);
    // Holds as long as no other thread draws a number in between.
    EXPECT_EQ(ObjModel::NextUID(), first + 1);
}

TEST(ObjModel, CountsItsLastReleases) {
    // Taken as a difference, since earlier tests may have released the library already. It also
    // needs nobody else to hold it, or the second Release would not be the last.
    const int before = ObjModel::mReleaseCount;
    ObjModel::Initialize();
    ObjModel::Initialize();
    ObjModel::Release();
    EXPECT_EQ(ObjModel::mReleaseCount, before);
    ObjModel::Release();
    EXPECT_EQ(ObjModel::mReleaseCount, before + 1);
}

} // namespace
} // namespace Vyr::Objects
