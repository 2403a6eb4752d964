#include "support/Messages.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/Object.h"
#include "vyr/objects/PluginHandler.h"

#include <gmock/gmock.h>

namespace Vyr::Objects {
namespace {

using testing::ElementsAre;

class Shape : public IPlugInObject, public ARefCounted, public NetObjectCountImpl<Shape> {
public:
    VYR_OBJECT(Shape, ARefCounted, L"Test.Shape")

    using IPlugInObject::IPlugInObject;
    IClone* Clone() const override { return new Shape(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"Shapes"); }

    AutoPtr<Shape> next;
};

class Circle : public Shape, public NetObjectCountImpl<Circle> {
public:
    VYR_OBJECT(Circle, Shape, L"Test.Circle")
};

class Note : public IDelete, public IClone, public NetObjectCountImpl<Note> {
public:
    VYR_COUNTED(Note)

    IClone* Clone() const override { return new Note(*this); }
};

class CountedObjects : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(Shape::NetObjectCount(), 0);
        EXPECT_EQ(Note::NetObjectCount(), 0);
    }
};

TEST_F(CountedObjects, AnswerForEachClassOfTheirChain) {
    const AutoPtr<ARefCounted> circle = new Circle;
    const AutoPtr<Shape> shape = new Shape(*InterfaceCast<Circle>(circle.Get()));
    EXPECT_EQ(InterfaceCast<Shape>(circle.Get()), static_cast<Shape*>(circle.Get()));
    EXPECT_EQ(InterfaceCast<Circle>(shape.Get()), nullptr);
    EXPECT_EQ(circle->ClassName(), Intern(L"Test.Circle"));

    EXPECT_EQ(shape->RefCount(), 1);
    EXPECT_EQ(shape->CurObjectCount(), 2);
    EXPECT_EQ(circle->CurObjectCount(), 1);
}

TEST_F(CountedObjects, SurviveAssignmentFromWhatTheyOwn) {
    AutoPtr<Shape> head = new Shape;
    head->next = new Shape;
    head->next->next = new Circle;
    head = head->next;
    head = std::move(head->next);
    head = head.Get();
    EXPECT_EQ(head->ClassName(), Circle::InterfaceID());
    EXPECT_EQ(Shape::NetObjectCount(), 1);
}

TEST_F(CountedObjects, WithoutACountAreHandedOver) {
    AutoPtr<Note, Atomic> first = new Note;
    first = first.Get();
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
    EXPECT_TRUE(holder.AddRefCountedAttachment(shapeKey, new Shape));
    EXPECT_TRUE(holder.AddIDeleteAttachment(noteKey, new Note));
    EXPECT_TRUE(holder.SetIDeleteAttachment(noteKey, new Note));
    EXPECT_TRUE(holder.SetIDeleteAttachment(noteKey, holder.GetAttachmentIDeleteData(noteKey)));
    EXPECT_EQ(holder.GetAttachmentRefCountedData(noteKey), nullptr);

    AAttachable copy;
    copy.CloneAttachments(holder);
    EXPECT_EQ(copy.GetAttachmentRefCountedData(shapeKey)->RefCount(), 2);
    EXPECT_EQ(Note::NetObjectCount(), 2);
}

TEST_F(CountedObjects, AreMadeByTheFactoryFromTheFirstPrototype) {
    UString* const name = Intern(L"Square");
    ClassFactory factory;
    EXPECT_TRUE(factory.AddObject(new Shape(name)));
    EXPECT_FALSE(factory.AddObject(name, new Note));
    EXPECT_FALSE(factory.AddObject(new Note));
    EXPECT_TRUE(factory.AddObject(Intern(L"Note"), new Note));

    EXPECT_EQ(AutoPtr<Shape>(factory.CreateAs<Shape>(name))->Name(), name);
    EXPECT_EQ(factory.CreateAs<Note>(name), nullptr);
    ListOfPUStrings shapes;
    factory.ClassList(Intern(L"Shapes"), shapes);
    EXPECT_THAT(std::vector(shapes.begin(), shapes.end()), ElementsAre(name));

    EXPECT_TRUE(factory.RemoveObject(name));
    EXPECT_EQ(factory.Create(name), nullptr);
}

TEST(ObjModel, HandsMessagesToTheHostsHandler) {
    Vyr::Test::MessageLog log;
    ObjModel::Warning(L"Can't open: ", L"a.dds", nullptr, L"twice", 5);
    EXPECT_THAT(log.Take(), ElementsAre("Can't open: a.dds twice (code 5)"));
}

TEST(PluginHandler, LooksForABareNameInThePluginDirectoryOnly) {
    EXPECT_EQ(PluginHandler::AttachPlugin(Intern(L"libm.so.6")), nullptr);

    const PluginHandler::Handle module = PluginHandler::AttachPlugin(Intern(L"libVyrObjects.so"));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(PluginHandler::FreePlugin(module));
    EXPECT_FALSE(PluginHandler::FreePlugin(module));
}

TEST(MemoryScheduler, CrawlsADevicesHoldersAndTheSharedOnes) {
    struct Holder : IFreeCrawlable {
        void FreeCrawl(float percentage) override { crawled += percentage; }
        void ClearResourceCaches() override { ADD_FAILURE(); }

        float crawled = 0;
    } shared, first, second;
    const int devices[2] = {};

    AMemoryScheduler scheduler;
    scheduler.Add(nullptr, &shared);
    scheduler.Add(&devices[0], &first);
    scheduler.Add(&devices[1], &second);
    scheduler.DeviceFreeCrawl(&devices[0], 1);
    scheduler.Remove(nullptr, &shared);
    scheduler.FreeCrawl(10);
    EXPECT_THAT((std::array{shared.crawled, first.crawled, second.crawled}), ElementsAre(1, 11, 10));
}

} // namespace
} // namespace Vyr::Objects
