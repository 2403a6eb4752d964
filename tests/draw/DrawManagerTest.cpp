// The draw manager's settings, and the client arrays that only some hosts hand it.

#include "immediate/DiagnosticFixture.h"
#include "vyr/buffers/dynamic/DynamicBuffer.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/buffers/dynamic/DynamicBufferPool.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/SimpleDrawManager.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Ray.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using EUsage = EVertexFieldUsage;
using testing::ElementsAre;
using testing::IsEmpty;

using DrawManagerSettings = DeviceTest;

// Each limit is a setting of the device's buffer manager, which the draw manager makes when it is missing.
TEST_F(DrawManagerSettings, EachConsolidationLimitIsTheDevicesOwn) {
    DrawManager& drawing = Sys::Drawing();
    using Getter = int (DrawManager::*)(AVirtualDevice*) const;
    using Setter = void (DrawManager::*)(AVirtualDevice*, int);
    // Getter and setter share one name, so the two aliases pick the overload for each entry. The
    // field pointer says which setting the pair must reach, which lets one loop check all seven.
    const struct {
        Getter get;
        Setter set;
        int ConsolidationLimits::*field;
    } limits[] = {
        {&DrawManager::MaxNumberOfConsolidatedBuffers, &DrawManager::MaxNumberOfConsolidatedBuffers,
         &ConsolidationLimits::MaxNumberOfConsolidatedBuffers},
        {&DrawManager::ConsolidatedVertexSize, &DrawManager::ConsolidatedVertexSize,
         &ConsolidationLimits::ConsolidatedVertexSize},
        {&DrawManager::ConsolidatedIndexSize, &DrawManager::ConsolidatedIndexSize,
         &ConsolidationLimits::ConsolidatedIndexSize},
        {&DrawManager::MaxConsolidatedVertexSize, &DrawManager::MaxConsolidatedVertexSize,
         &ConsolidationLimits::MaxConsolidatedVertexSize},
        {&DrawManager::MaxConsolidatedIndexSize, &DrawManager::MaxConsolidatedIndexSize,
         &ConsolidationLimits::MaxConsolidatedIndexSize},
        {&DrawManager::MinConsolidatedVertexSize, &DrawManager::MinConsolidatedVertexSize,
         &ConsolidationLimits::MinConsolidatedVertexSize},
        {&DrawManager::MinConsolidatedIndexSize, &DrawManager::MinConsolidatedIndexSize,
         &ConsolidationLimits::MinConsolidatedIndexSize},
    };
    const ConsolidationLimits defaults;
    // With create false the call only looks the buffer manager up, and there is none yet. Reading
    // a limit in the next line makes it, as the second look-up shows, so no limit may be read
    // before this point.
    ASSERT_EQ(mDevice->DynamicBufferManager(/*create=*/false), nullptr);
    EXPECT_EQ((drawing.*limits[0].get)(mDevice), defaults.MaxNumberOfConsolidatedBuffers);
    ASSERT_NE(mDevice->DynamicBufferManager(/*create=*/false), nullptr);
    // Each default is read before its own setter runs. The new value is 1000 plus the place in the
    // table, so no two settings hold the same number: entry 3 becomes 1003.
    for (const auto& limit : limits) {
        EXPECT_EQ((drawing.*limit.get)(mDevice), defaults.*limit.field) << &limit - limits;
        (drawing.*limit.set)(mDevice, 1000 + int(&limit - limits));
    }
    // The second pass starts once all the values are written. A setter that reached the field of
    // an earlier entry would leave a wrong number there, which a check straight after each write
    // would miss.
    const ConsolidationLimits& set = mDevice->DynamicBufferManager(false)->Limits();
    for (const auto& limit : limits) {
        EXPECT_EQ(set.*limit.field, 1000 + int(&limit - limits)) << &limit - limits;
        EXPECT_EQ((drawing.*limit.get)(mDevice), 1000 + int(&limit - limits)) << &limit - limits;
    }
}

// Lines, rays and planes are cut to the view volume of a device; a context without one draws none of them.
TEST_F(DrawManagerSettings, UnboundedShapesNeedAContextWithADevice) {
    const AutoPtr<ADrawContext> context = new ADrawContext(nullptr);
    const AutoPtr<SolidEffectInstance> solid = NewSolid(mDevice);
    DrawManager& drawing = Sys::Drawing();
    // One shape of each kind, in float and in double, is handed over with a context whose device
    // is null.
    drawing.DrawRay(*context, Ray<float>({0, 0, 0}, {1, 0, 0}), solid);
    drawing.DrawXLine(*context, XLine<double>({0, 0, 0}, {0, 1, 0}), solid);
    drawing.DrawXPlane(*context, XPlane<float>(0, 0, 1, 0), solid, nullptr);
    // The calls are looked for on the fixture's device, for which the effect was made. There is no
    // message either: shapes without a device are passed over silently.
    EXPECT_THAT(TakeCalls(mDevice, "Draw"), IsEmpty());
    EXPECT_THAT(Messages(), IsEmpty());
}

// The manager holds references rather than copies, so its getters return the very objects that
// were set. Null is accepted by each setter and lets go of what was held.
TEST_F(DrawManagerSettings, TheCameraAndTheMatricesAreHeldUntilReplaced) {
    DrawManager& drawing = Sys::Drawing();
    const AutoPtr<ARenderCamera> camera = new ARenderCamera;
    const AutoPtr<SharedMatrix> view = new SharedMatrix, projection = new SharedMatrix;
    drawing.SetCamera(camera);
    drawing.ViewMatrix(view);
    drawing.ProjectionMatrix(projection);
    EXPECT_EQ(drawing.GetCamera(), camera.Get());
    EXPECT_EQ(drawing.ViewMatrix(), view.Get());
    EXPECT_EQ(drawing.ProjectionMatrix(), projection.Get());
    // One reference is the test's own, the other is the manager's.
    EXPECT_EQ(view->RefCount(), 2);
    drawing.SetCamera(nullptr);
    drawing.ViewMatrix(nullptr);
    drawing.ProjectionMatrix(nullptr);
    EXPECT_EQ(drawing.GetCamera(), nullptr);
    EXPECT_EQ(drawing.ViewMatrix(), nullptr);
    EXPECT_EQ(drawing.ProjectionMatrix(), nullptr);
    // Only the test's reference is left. A higher count would mean that the manager still held the
    // object after giving null from its getter.
    EXPECT_EQ(camera->RefCount(), 1);
    EXPECT_EQ(projection->RefCount(), 1);
}

/// Asks for the fields that it is told to, after a position.
class Asking : public SolidEffectInstance {
public:
    // The effect is the one of the given instance, but the instance ID is moved by 1000, so that
    // the two instances do not share an ID.
    Asking(const EffectInstance& solid, std::initializer_list<std::pair<EUsage, EVertexFieldType>> fields)
        : SolidEffectInstance(*solid.Effect(), solid.InstanceID() + 1000), mFormat(new VertexFormat) {
        mFormat->AddField({EUsage::Position, EVertexFieldType::Float3});
        for (const auto& [usage, type] : fields) {
            mFormat->AddField({usage, type});
        }
        // The offsets depend on the fields that the format holds, so they are set after the last
        // one is added. Whoever refills the format must do the same.
        mFormat->SetStdOffsets();
    }

    // The same format is returned whatever the stages, so a change made through Format() is what
    // the next draw is asked for.
    AVertexFormat& RequiredVertexFormat(ShaderStageSet*) const override { return *mFormat; }
    AVertexFormat& Format() { return *mFormat; }

private:
    const AutoPtr<AVertexFormat> mFormat;
};

// Sets of streams are made only for a manager that uses them: as described, or else one of small and one of
// large buffers.
TEST_F(ImmediateTest, SetsOfStreamsAreMadeAsDescribedOrElseSmallAndLarge) {
    Describe(DynamicBufferSetDesc::kMultiStream, 0, 0, 0);
    mDrawing.InitDynamicBuffers(mDevice);
    // While streams are not in use, the description of streams is not acted on and only the two
    // sets without streams are made. That is why the removal below finds nothing and returns
    // false.
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 2);
    EXPECT_FALSE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x40000, 0x18000, /*multiStream=*/true));
    // The two sets made so far go as well, so the next InitDynamicBuffers starts from none and
    // makes four: two without streams and two with.
    mDrawing.UseMultiStreamBuffers(mDevice, true, /*removeSets=*/true);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 0);
    mDrawing.InitDynamicBuffers(mDevice);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 4);
    // A draw too large for the small sets of streams has streams of its own in the large one.
    const std::vector<Point> points = Points(0x40000 / sizeof(Point) + 1);
    // With points of three floats, 0x40000 / 12 + 1 is 21846 points, or 262152 bytes: 8 more than
    // the 262144 of a small stream. The normals take as much again in a stream of their own.
    const std::vector<Point> normals(points.size(), Point(0, 0, 1));
    mDrawing.SetPositionBuffer(points.data(), std::ssize(points));
    mDrawing.SetNormalBuffer(normals.data(), std::ssize(normals));
    const AutoPtr<EffectInstance> asking = new Asking(*mSolid, {{EUsage::Normal, EVertexFieldType::Float3}});
    mDrawing.ImmediateDraw(*mContext, PointList, asking);
    // Positions and normals are bound as separate buffers. Had the draw put them into one vertex,
    // a single buffer would be bound.
    EXPECT_EQ(mDevice->BoundVertexBufferCount(), 2);
    // The arrays stay set after a draw, and these belong to local vectors, so they are taken back
    // before the test ends.
    mDrawing.CleanInputAssembler();
    // Removal finds a set by its two sizes and by whether it has streams. The three removals name
    // three of the four sets; the last one goes with the setting below.
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x40000, 0x18000, /*multiStream=*/true));
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x200000, 0xBF000, /*multiStream=*/true));
    EXPECT_TRUE(mDrawing.RemoveDynamicBufferSet(mDevice, 0x20000, 0xC000, /*multiStream=*/false));
    mDrawing.UseMultiStreamBuffers(mDevice, false, /*removeSets=*/true);
    EXPECT_EQ(mDrawing.DynamicBufferSetCount(mDevice), 0);
}

/// Leaves no array behind for the draws of later tests.
class ClientArrayFields : public ImmediateTest {
protected:
    // A destructor also runs when a failed assertion has left the test early, so the manager does
    // not go on pointing at arrays that were local to the test.
    ~ClientArrayFields() override { mDrawing.CleanInputAssembler(); }
};

// Arrays of three floats reach their fields; what is missing takes the manager's defaults.
TEST_F(ClientArrayFields, OfThreeFloatsReachTheirFieldsOrTheDefaults) {
    const std::vector<Point> points = Points(2);
    // There is one tangent for two vertices, and its length of 2 shows that it arrives as given,
    // without being normalised.
    const Point normals[] = {{0, 1, 0}, {1, 0, 0}}, tangent[] = {{0, 0, 2}}, uvw[] = {{1, 2, 3}, {4, 5, 6}};
    mDrawing.SetPositionBuffer(points.data(), 2);
    mDrawing.SetNormalBuffer(normals, 2);
    mDrawing.SetTangentBuffer(tangent, 1);
    mDrawing.SetTexcoordBuffer(2, uvw, 2);
    using enum EVertexFieldType;
    const AutoPtr<EffectInstance> asking = new Asking(*mSolid, {{EUsage::Normal, Float3},
                                                                {EUsage::Tangent, Float3},
                                                                {EUsage::Binormal, Float3},
                                                                {TexCoordUsage(2), Float3}});
    mDrawing.ImmediateDraw(*mContext, PointList, asking);
    EXPECT_THAT(Bound<Point>(EUsage::Normal), ElementsAre(normals[0], normals[1]));
    // The first vertex has the tangent from the array. The second lies past the array's count of 1
    // and takes the default.
    EXPECT_THAT(Bound<Point>(EUsage::Tangent), ElementsAre(tangent[0], DrawManager::defaultTangent));
    // No bitangents were set, so both vertices take the default.
    EXPECT_THAT(Bound<Point>(EUsage::Binormal), testing::Each(DrawManager::defaultBiTangent));
    EXPECT_THAT(Bound<Point>(TexCoordUsage(2)), ElementsAre(uvw[0], uvw[1]));

    // Only the bitangents are new. The second draw uses the positions and the other arrays that
    // are still set from the first.
    const Point bitangents[] = {{3, 0, 0}, {0, 3, 0}};
    mDrawing.SetBiTangentBuffer(bitangents, 2);
    mDrawing.ImmediateDraw(*mContext, PointList, asking);
    EXPECT_THAT(Bound<Point>(EUsage::Binormal), ElementsAre(bitangents[0], bitangents[1]));
}

// Through the system's own buffers, coordinates of one and three floats and normals reach their fields too.
TEST_F(ClientArrayFields, ReachTheirFieldsThroughTheSystemsBuffers) {
    const std::vector<Point> points = Points(2);
    const Point normals[] = {{0, 1, 0}, {1, 0, 0}}, uvw[] = {{1, 2, 3}, {4, 5, 6}};
    const float us[] = {0.25f, 0.75f};
    using enum EVertexFieldType;
    const AutoPtr<EffectInstance> asking = new Asking(*mSolid, {{EUsage::Normal, Float3},
                                                                {EUsage::Tangent, Float3},
                                                                {EUsage::Binormal, Float3},
                                                                {TexCoordUsage(0), Float1},
                                                                {TexCoordUsage(1), Float3}});
    // Null stands for the tangents, which therefore take the default. The coordinates follow as
    // pairs of a width and an array, closed by 0: one float for set 0, then three floats for set
    // 1.
    mDrawing.DrawPrimitive(*mContext, PointList, 2, points.data(), asking, /*direct=*/false, normals, nullptr,
                           1, us, 3, uvw, 0);
    EXPECT_EQ(Bound<Point>(EUsage::Position), points);
    EXPECT_THAT(Bound<Point>(EUsage::Normal), ElementsAre(normals[0], normals[1]));
    EXPECT_THAT(Bound<Point>(EUsage::Tangent), testing::Each(DrawManager::defaultTangent));
    EXPECT_THAT(Bound<Point>(EUsage::Binormal), testing::Each(DrawManager::defaultBiTangent));
    EXPECT_THAT(Bound<float>(TexCoordUsage(0)), ElementsAre(us[0], us[1]));
    EXPECT_THAT(Bound<Point>(TexCoordUsage(1)), ElementsAre(uvw[0], uvw[1]));
}

// A format filled again with fewer fields gathers only those: the fields that it held before take no room in
// the streams, which here have none to spare.
TEST_F(ClientArrayFields, AFormatFilledAgainGathersOnlyTheFieldsItHasNow) {
    mDrawing.UseMultiStreamBuffers(mDevice, true, /*removeSets=*/true);
    const std::vector<Point> points = Points(8);
    // One set of streams with room for exactly eight points and no indices. At 12 bytes a point
    // that is 96 bytes, while eight colours of four floats would need 128.
    mDrawing.AddDynamicBufferSet(mDevice, 1, std::ssize(points) * sizeof(Point), 0, /*multiStream=*/true,
                                 false);
    const AutoPtr<Asking> asking = new Asking(*mSolid, {{EUsage::Color, EVertexFieldType::Float4}});
    // The format object stays the same and only its contents change, so anything remembered about
    // its earlier fields would show in the next draw.
    asking->Format().ClearFields();
    asking->Format().AddField({EUsage::Position, EVertexFieldType::Float3});
    asking->Format().SetStdOffsets();
    mDrawing.SetPositionBuffer(points.data(), std::ssize(points));
    mDrawing.ImmediateDraw(*mContext, PointList, asking);
    EXPECT_EQ(Bound<Point>(EUsage::Position), points);
    // The array is taken back first, then streams are switched off and their sets removed, which
    // undoes the settings made at the top.
    mDrawing.CleanInputAssembler();
    mDrawing.UseMultiStreamBuffers(mDevice, false, /*removeSets=*/true);
}

// Raw vertices come with indices of 16 or 32 bits; other widths, or fewer bytes than one index, draw nothing.
TEST_F(ClientArrayFields, RawVerticesTakeIndicesOfEitherWidth) {
    const std::vector<Point> points = Points(4);
    const std::uint16_t narrow[] = {3, 1, 2};
    const std::uint32_t wide[] = {2, 0};
    AVertexFormat* const format = AcquireFormat(mDevice, EVertexFormat::Position);
    // The byte count covers the whole index array and the size is that of one index: 6 bytes at
    // size 2 make three indices. The result lists the x of each vertex drawn, which for these
    // points equals its number.
    const auto draw = [&](const void* indices, int bytes, int size) {
        mDrawing.ImmediateDraw(*mContext, PointList, mSolid, points.data(), format, sizeof(Point) * 4,
                               indices, bytes, size, /*consolidate=*/false);
        return DrawnXs();
    };
    EXPECT_THAT(draw(narrow, sizeof narrow, 2), ElementsAre(3, 1, 2));
    EXPECT_THAT(draw(wide, sizeof wide, 4), ElementsAre(2, 0));
    // The bytes would make two indices of three bytes each, but the width is refused and nothing
    // is drawn.
    EXPECT_THAT(draw(narrow, sizeof narrow, 3), IsEmpty());
    // Four bytes hold one index of 32 bits, so only the first entry, 2, is drawn. With three bytes
    // there is no whole index, and no draw.
    EXPECT_THAT(draw(wide, 4, 4), ElementsAre(2));
    EXPECT_THAT(draw(wide, 3, 4), IsEmpty());
    // No indices at all is not an error: the four vertices are drawn in their own order.
    EXPECT_THAT(draw(nullptr, 0, 0), ElementsAre(0, 1, 2, 3));
}

// The lengths 3 and 2 split the five points into 0, 1, 2 and 3, 4. As separate lines these are
// 0-1, 1-2 and 3-4, with no line from 2 to 3.
TEST_F(ClientArrayFields, WideStripLengthsCutAStripApart) {
    const std::vector<Point> points = Points(5);
    const unsigned int lengths[] = {3, 2};
    mDrawing.SetPositionBuffer(points.data(), 5);
    mDrawing.SetStripLengthBuffer(lengths, 2);
    mDrawing.ImmediateDraw(*mContext, LineStrip, mSolid);
    EXPECT_THAT(DrawnXs(), ElementsAre(0, 1, 1, 2, 3, 4));
}

// The same list goes through both values of direct and must give the same lines, positions and
// coordinates.
TEST_F(ClientArrayFields, ALineListTakesItsIndicesAndCoordinates) {
    const std::vector<Point> points = Points(4);
    const int indices[] = {3, 0, 1, 2};
    const float us[] = {0.5f, 1.5f, 2.5f, 3.5f};
    const AutoPtr<EffectInstance> asking =
        new Asking(*mSolid, {{EUsage::TexCoord, EVertexFieldType::Float1}});
    for (const bool direct : {true, false}) {
        mDrawing.DrawLineList(*mContext, 4, points.data(), asking, direct, indices, 4, nullptr, nullptr, 1,
                              us, 0);
        // The binding is kept together with the recorded calls, because a draw's vertices can be
        // read back only with the buffers that it used.
        const Binding bound = BoundNow();
        const std::vector<DeviceCall> calls = Diag(mDevice).TakeCalls();
        const auto draw = std::ranges::find(calls, "Draw", &DeviceCall::name);
        // The search gives the end when there was no draw, so this must stop the test before the
        // iterator is used.
        ASSERT_NE(draw, calls.end());
        EXPECT_EQ(draw->Integer(0), 2) << "a list";
        // Four indices at two to a line.
        EXPECT_EQ(draw->Integer(2), 2) << "of two lines";
        EXPECT_THAT(XsOf(*draw, bound), ElementsAre(3, 0, 1, 2)) << direct;
        // The coordinates are in the order of the vertices, not of the indices. The index buffer
        // does the reordering, so each point keeps its own coordinate: point 3 is drawn first,
        // with 3.5.
        EXPECT_THAT(Bound<float>(EUsage::TexCoord), ElementsAre(0.5f, 1.5f, 2.5f, 3.5f)) << direct;
    }
    EXPECT_THAT(Messages(), IsEmpty());
}

// Pieces are drawn together by the instance and the class of their primitives, which the hash gives whole.
TEST(ImmediateDrawKeys, HashTheInstanceAndTheClassOfThePrimitives) {
    // Lists and strips of the same shape share a class. Adjacency types, patches and None all fall
    // into class 4.
    const std::pair<EPrimitiveType, std::size_t> classes[] = {
        {PointList, 0},         {LineList, 1},
        {LineStrip, 1},         {TriangleList, 2},
        {TriangleStrip, 2},     {Symbols, 3},
        {LineListAdjacency, 4}, {EPrimitiveType::None, 4},
        {PatchList(3), 4},      {TriangleStripAdjacency, 4}};
    for (const auto& [type, primitiveClass] : classes) {
        // With a null instance the hash is 1369 * 37 = 50653 plus the class, so a line list and a
        // line strip both give 50654.
        EXPECT_EQ(ImmediateDrawKey(nullptr, type).Hash(), 1369 * 37 + primitiveClass)
            << static_cast<int>(type);
    }
    EXPECT_TRUE(ImmediateDrawKey().IsEmpty());
    // Equality goes by the class and not by the exact type, in step with the hash: equal keys must
    // have equal hashes.
    EXPECT_EQ(ImmediateDrawKey(nullptr, LineList), ImmediateDrawKey(nullptr, LineStrip));
    EXPECT_FALSE(ImmediateDrawKey(nullptr, LineList) == ImmediateDrawKey(nullptr, TriangleList));
}

using WholeMeshes = ImmediateTest;

// Two vertices make no triangle: the mesh between the others adds nothing to their draw.
TEST_F(WholeMeshes, AMeshWithoutPrimitivesAddsNoVerticesToTheQueuedDraw) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true);
    std::vector<Binding> found;
    // The callback notes what is bound during each draw, since the vertices are checked only after
    // the flush.
    const AutoPtr<EffectInstance> watching = new Watching(*mSolid, [&] { found.push_back(BoundNow()); });
    for (const int count : {3, 2, 3}) {
        const AutoPtr<SimpleMesh> mesh =
            new SimpleMesh(TriangleList, NewVertices(mDevice, EVertexFormat::Position, Points(count)));
        mDrawing.EnqueueImmediateDraw(watching, mesh, nullptr);
    }
    mDrawing.FlushQueue(*mContext);
    std::vector<DeviceCall> draws = Diag(mDevice).TakeCalls();
    std::erase_if(draws, [](const DeviceCall& call) { return call.name != "Draw"; });
    // Both sizes are asserted, as the first element of each is read below.
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(found.size(), 1u);
    // Six vertices, not eight. Had the two of the middle mesh been copied too, the second triangle
    // would have started with them.
    EXPECT_THAT(XsOf(draws[0], found[0]), ElementsAre(0, 1, 2, 0, 1, 2));
}

// A buffer of the pool is written afresh from its start, and after that without touching what it holds.
TEST_F(WholeMeshes, APooledBufferIsDiscardedOnlyAtItsStart) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true);
    for (const int count : {2, 3}) {
        mDrawing.EnqueueImmediateDraw(
            mSolid,
            AutoPtr(new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(count)))),
            nullptr);
    }
    // Making the meshes' vertex buffers may have left calls of its own; they are dropped so that
    // only those of the flush are compared.
    TakeCalls(mDevice);
    mDrawing.FlushQueue(*mContext);
    // Two points are 6 floats written at 0, and three points are 9 floats written after them at 6.
    // The leading 4 marks the write that discards, the 5 the one that keeps what is there.
    EXPECT_THAT(TakeCalls(mDevice, "Buffer.MapWrite"),
                ElementsAre("Buffer.MapWrite(4, 0, 6)", "Buffer.MapWrite(5, 6, 9)"));
}

// Pieces without indices need no room for them.
TEST_F(WholeMeshes, APoolWithoutRoomForIndicesDrawsMeshesThatHaveNone) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 0, 1, /*ring=*/false);
    const AutoPtr<SimpleMesh> mesh =
        new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(2)));
    mDrawing.EnqueueImmediateDraw(mSolid, mesh, nullptr);
    mDrawing.FlushQueue(*mContext);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)"));
    // Drawing the mesh at once, without the queue, also succeeds with no room for indices and
    // makes the same call.
    EXPECT_TRUE(mDrawing.ImmediateDraw(*mContext, mSolid, mesh, nullptr));
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)"));
}

// A mesh without vertices, or a geometry that cannot give its buffers, is not drawn, and says why.
TEST_F(WholeMeshes, WhatHasNoBuffersToGiveIsNotDrawn) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/false);
    EXPECT_FALSE(mDrawing.ImmediateDraw(*mContext, mSolid, AutoPtr(new SimpleMesh), nullptr));
    EXPECT_THAT(Draws(), IsEmpty());
    // Once for each of the two attempts.
    constexpr const char* kNoBuffers = "Mesh (pRenderGeom) does not implement IConsolidateableGeom";
    EXPECT_THAT(Messages(), ElementsAre(kNoBuffers, kNoBuffers,
                                        "ImmediateDraw failed: Insufficient Dynamic Buffers in Pool"));
}

// A mesh of more streams than a buffer can bind is gathered into one stream, and drawn as it stands; one of
// as many streams as it can bind keeps them.
TEST_F(WholeMeshes, AMeshOfTooManyStreamsIsGatheredIntoOne) {
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true);
    // The position takes a stream too, so the two rounds have kMaxStreams and kMaxStreams + 1
    // streams: the most that fit, and one too many.
    for (const int sets : {DynamicBuffer::kMaxStreams - 1, DynamicBuffer::kMaxStreams}) {
        SCOPED_TRACE(sets);
        const AutoPtr<VertexFormat> format = new VertexFormat(EVertexFormat::Position);
        for (int set = 0; set < sets; ++set) {
            format->AddField({TexCoordUsage(set), EVertexFieldType::Float1});
        }
        format->ToMultiStream();
        ASSERT_EQ(format->StreamCount(), sets + 1);
        const std::vector<Point> points = Points(2);
        // The outer vector has its full size from the start and each inner one is filled before
        // its address is taken, so the pointers in streams stay valid.
        std::vector<std::vector<float>> coordinates(sets);
        std::vector<const float*> streams = {&points[0].x};
        for (int set = 0; set < sets; ++set) {
            coordinates[set] = {set + 0.5f, set + 0.75f};
            streams.push_back(coordinates[set].data());
        }
        const AutoPtr<AVertexBuffer> vertices =
            mDevice->GetBufferCache().Acquire(AcquireFormat(mDevice, format), 2, EResourceUsage::Default,
                                              EAccessFlags::ReadWrite, EBufferState::System, streams.data());
        ASSERT_TRUE(vertices);
        // The checks run during the draw, while the mesh's data is bound.
        const AutoPtr<EffectInstance> watching = new Watching(*mSolid, [&] {
            EXPECT_EQ(mDevice->BoundVertexFormat()->StreamCount(),
                      sets < DynamicBuffer::kMaxStreams ? sets + 1 : 1);
            EXPECT_EQ(Bound<Point>(EUsage::Position), points);
            // The last set is the one most likely to be lost. Its number is sets - 1, so its
            // values of + 0.5 and + 0.75 come to sets - 0.5 and sets - 0.25.
            EXPECT_THAT(Bound<float>(TexCoordUsage(sets - 1)), ElementsAre(sets - 0.5f, sets - 0.25f));
        });
        EXPECT_TRUE(mDrawing.ImmediateDraw(*mContext, watching, AutoPtr(new SimpleMesh(PointList, vertices)),
                                           nullptr));
        // This also shows that a draw took place, without which the expectations in the callback
        // would go unchecked.
        EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)"));
    }
}

// The pools answer the device's notifications, and a device's pool cleared is set up afresh before it draws.
TEST_F(WholeMeshes, APoolThatIsClearedDrawsNoMoreUntilItIsSetUpAgain) {
    SimpleDrawManager& simple = mDrawing.SimpleDrawManager();
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true);
    // The three notifications are answered with true while the device has a pool.
    EXPECT_TRUE(simple.OnDeviceLost());
    EXPECT_TRUE(simple.OnDeviceDispose());
    EXPECT_TRUE(simple.OnDeviceRestored());
    const AutoPtr<SimpleMesh> mesh =
        new SimpleMesh(PointList, NewVertices(mDevice, EVertexFormat::Position, Points(2)));

    simple.ClearDynamicBufferPool(mDevice);
    mDrawing.EnqueueImmediateDraw(mSolid, mesh, nullptr);
    // A flush without a pool draws nothing, but it does not drop the queued mesh either.
    mDrawing.FlushQueue(*mContext);
    EXPECT_THAT(Draws(), IsEmpty());
    mDrawing.ReserveDynamicBufferPool(mDevice, 256, 256, 1, /*ring=*/true);
    // Nothing was queued again: this draws the mesh left from the earlier flush, now that the
    // device has a pool.
    mDrawing.FlushQueue(*mContext);
    EXPECT_THAT(Draws(), ElementsAre("Draw(1, 0, 2)"));
}

} // namespace
} // namespace Vyr::Test
