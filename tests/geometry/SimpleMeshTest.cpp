/*
 * Draws small meshes on a device that records its calls, and checks what reached it, what went to
 * the immediate draw handler and what became of the buffers. The fixture puts its own counting
 * handler in the place of the system's, so a draw shows up either as a recorded "Draw" call or as
 * one more offer. Taking the recorded calls empties the record, so each expectation sees the draws
 * since the last one. The handler's counter runs on within a test, and tests that loop reset it
 * themselves. Later tests cover conversion, cloning, measuring and drawing again from buffers that
 * are already bound.
 */
#include "geometry/MeshFixture.h"
#include "support/StockEffects.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/objects/Scope.h"
#include "vyr/objects/math/Ray.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/caches/FormatCache.h"

#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;
using testing::ElementsAre;
using testing::IsEmpty;

// The handler is global to the system, so it is replaced for the life of each test and given back
// afterwards.
class SimpleMeshes : public MeshTest {
protected:
    /// Counts the draws that it is offered, and whether their buffers were safe from paging.
    struct Handler : IImmediateDrawHandler {
        EImmediateDrawType Type() const override { return EImmediateDrawType::Simple; }
        bool Draw(ADrawContext&, IRenderGeom* geometry, void*) override {
            // The mark has to be on the vertex buffer already when the handler is offered the
            // draw, not just when the device draws. The cast relies on these tests drawing nothing
            // but SimpleMesh and its subclasses.
            EXPECT_TRUE(
                HasAny(static_cast<SimpleMesh*>(geometry)->VertexBuffer()->State(), EResourceState::InUse));
            ++offers;
            // Accepting ends the draw without a device call. Declining a buffer marked as too
            // small sends it on to the device.
            return accepts;
        }
        void End(ADrawContext&, void*) override {}

        int offers = 0;
        bool accepts = true;
    };

    SimpleMeshes() { Sys::ImmediateDrawHandler(&mHandler); }
    // The destructor body runs before the members go, so the system never keeps a pointer to an
    // mHandler that is already destroyed.
    ~SimpleMeshes() override { Sys::ImmediateDrawHandler(mSystemHandler); }

    // Draws from primitive `start`; a `count` of 0 means all the primitives from there on. Returns
    // the draw calls that the device recorded as "Draw(type, first element, primitives)", which is
    // empty when the handler took the draw or there was nothing to draw.
    std::vector<std::string> DrawCalls(SimpleMesh& mesh, int start = 0, int count = 0) {
        mesh.Draw(*mContext, 0, start, count);
        return TakeCalls(mDevice, "Draw");
    }

    // Initialised before the constructor's body puts mHandler in, so this holds the handler that
    // was there before the test.
    IImmediateDrawHandler* const mSystemHandler = Sys::ImmediateDrawHandler();
    Handler mHandler;
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(SimpleMeshes, CountPrimitivesAndStartDrawsAtTheirFirstElement) {
    // An extra bit on the type must not change how primitives are counted, yet it is still part of
    // the type passed to the device, since the expected call is built from the whole value.
    constexpr auto kFlagged = TriangleList | static_cast<EPrimitiveType>(0x1000);
    // All counts are for 20 indices, and a remainder is dropped: a triangle list gives 20 / 3 = 6,
    // a line strip 20 - 1 = 19, a triangle list with adjacency 20 / 6 = 3, a triangle strip with
    // adjacency (20 - 4) / 2 = 8.
    const struct {
        EPrimitiveType type;
        // Where primitive 2 begins, counted from 0: 2 * 3 = 6 for a triangle list, 2 * 5 = 10 for
        // patches of five, but 2 for a strip, which moves on by one element per primitive.
        int primitives, elementOfTheThird;
    } cases[] = {{PointList, 20, 2},
                 {LineList, 10, 4},
                 {LineStrip, 19, 2},
                 {TriangleList, 6, 6},
                 {TriangleStrip, 18, 2},
                 {LineListAdjacency, 5, 8},
                 {LineStripAdjacency, 17, 2},
                 {TriangleListAdjacency, 3, 12},
                 {TriangleStripAdjacency, 8, 4},
                 {PatchList(5), 4, 10},
                 {kFlagged, 6, 6}};
    for (const auto& [type, primitives, element] : cases) {
        // With 50 vertices but 20 indices, a count taken from the vertices would show: a triangle
        // list would have 16 primitives instead of 6.
        const AutoPtr<SimpleMesh> mesh = MakeMesh(type, 50, Indices(20, 1));
        const auto draw = [&, type = type, element = element](int count) {
            return "Draw(" + std::to_string(ToBits(type)) + ", " + std::to_string(element) + ", " +
                   std::to_string(count) + ")";
        };
        EXPECT_EQ(mesh->PrimitiveCount(), primitives);
        EXPECT_THAT(DrawCalls(*mesh, 2, 1), ElementsAre(draw(1)));
        // Started at the third primitive without a count, the draw covers what is left, such as 6
        // - 2 = 4 for the triangle list.
        EXPECT_THAT(DrawCalls(*mesh, 2, 0), ElementsAre(draw(primitives - 2)));
    }
    // One vertex is two short of a first triangle; the count stops at 0 and does not go negative.
    EXPECT_EQ(MakeMesh(TriangleStrip, 1)->PrimitiveCount(), 0);
}

TEST_F(SimpleMeshes, RecountWhenABufferChangesAndRefuseForeignTopologies) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 12, {0, 1, 2});
    // Without indices the count comes from the vertices, 12 / 3 = 4 in place of the single indexed
    // triangle. The refused type below must leave both the type and this count as they are.
    mesh->IndexBuffer(nullptr);
    mesh->PrimitiveType(Symbols);
    EXPECT_THAT(Messages(), ElementsAre("Illegal PrimitiveType used with SimpleMesh"));
    EXPECT_EQ(mesh->PrimitiveType(), TriangleList);
    EXPECT_EQ(mesh->PrimitiveCount(), 4);

    mesh->VertexBuffer(nullptr);
    EXPECT_EQ(mesh->PrimitiveCount(), 0);
    // Setting a type counts the primitives again, which has to work without a vertex buffer too.
    mesh->PrimitiveType(PointList);
    EXPECT_EQ(mesh->PrimitiveCount(), 0);
    EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
    EXPECT_FALSE(mesh->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::Normal), 0));
}

TEST_F(SimpleMeshes, StayOffTheDeviceWhileItsMemoryIsShort) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 60, {0, 1, 2});
    {
        // A threshold of 0 makes any use of memory count as high pressure. The old value comes
        // back at the end of the block, so the same mesh can then be drawn on the device.
        const ScopedValue threshold(ObjModel::mThresholdForHighGPUMemoryPressure, 0);
        EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
        EXPECT_EQ(mHandler.offers, 1);
        // The vertices were not moved to the device on the way to the handler.
        EXPECT_FALSE(mesh->VertexBuffer()->IsHwBuffer());
    }
    // A draw marks the buffers as in use and then takes back just the marks it set itself. The
    // index buffer is marked beforehand and stays so, while the vertex buffer, unmarked before,
    // ends up unmarked.
    mesh->IndexBuffer()->State(mesh->IndexBuffer()->State() | EResourceState::InUse);
    EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
    EXPECT_EQ(mHandler.offers, 1);
    EXPECT_FALSE(HasAny(mesh->VertexBuffer()->State(), EResourceState::InUse));
    EXPECT_TRUE(HasAny(mesh->IndexBuffer()->State(), EResourceState::InUse)) << "someone else's mark";
}

// Drawn again from the buffers that the device holds bound, a mesh leaves the marks that others put on them.
TEST_F(SimpleMeshes, ADrawOfBoundBuffersLeavesOthersMarks) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 60, {0, 1, 2});
    // This first draw leaves both buffers bound, so the draws in the loop take the path for
    // buffers that the device already holds.
    EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
    for (IDeviceResource* buffer :
         std::initializer_list<IDeviceResource*>{mesh->VertexBuffer(), mesh->IndexBuffer()}) {
        buffer->State(buffer->State() | EResourceState::InUse);
        EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
        EXPECT_TRUE(HasAny(buffer->State(), EResourceState::InUse)) << "someone else's mark";
        // Cleared again so that in each round just one of the two buffers carries a foreign mark.
        buffer->State(buffer->State() & ~EResourceState::InUse);
    }
}

// What is attached to a mesh may refer to its buffers, so it goes while the mesh still holds them.
TEST_F(SimpleMeshes, AttachmentsGoBeforeTheBuffers) {
    // Looks at the mesh from its own destructor and writes the result to a variable outside, since
    // the watcher is gone by the time the test can check it.
    struct Watcher : IDelete {
        Watcher(const SimpleMesh& mesh, bool& sawBuffers) : mesh(mesh), sawBuffers(sawBuffers) {}
        ~Watcher() override { sawBuffers = mesh.VertexBuffer() && mesh.IndexBuffer(); }

        const SimpleMesh& mesh;
        bool& sawBuffers;
    };
    // Starts as false, so the test also fails if the attachment is never deleted.
    bool sawBuffers = false;
    {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 3, {0, 1, 2});
        // The mesh takes over the watcher and deletes it when the end of this block releases the
        // mesh.
        ASSERT_TRUE(mesh->AddIDeleteAttachment(Intern(L"watcher"), new Watcher(*mesh, sawBuffers)));
    }
    EXPECT_TRUE(sawBuffers);
}

TEST_F(SimpleMeshes, KeepABufferThatTheDeviceRefuses) {
    // Each kind of buffer is refused in turn, so the draw fails once at the vertices and once at
    // the indices.
    for (const char* creation : {"CreateVertexBufferObject", "CreateIndexBufferObject"}) {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 60, {2, 1, 0});
        mHandler.offers = 0;
        Diag(mDevice).FailCalls(creation);
        EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
        EXPECT_EQ(mHandler.offers, 1);
        Messages();

        // Once the device accepts buffers again, the very same mesh must draw: a refused creation
        // may neither lose the data nor mark the buffer as beyond use. The reversed indices 2, 1,
        // 0 show that the contents survived.
        Diag(mDevice).FailCalls(creation, false);
        EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
        EXPECT_THAT(IndicesOf(*mesh), ElementsAre(2, 1, 0));
    }
}

// A buffer that the device holds but cannot bind leaves the draw to the handler.
TEST_F(SimpleMeshes, OfferTheHandlerWhatTheDeviceCannotBind) {
    // Its data are in system memory like those of an ordinary buffer; it is the activation alone
    // that fails.
    struct Unbound : AIndexBuffer {
        Unbound(AVirtualDevice* device, const std::vector<std::uint32_t>& indices)
            : AIndexBuffer(std::ssize(indices), EElementFormat::Index32, false, indices.data(), {},
                           EAccessFlags::ReadWrite, EBufferState::System, device, true) {}
        bool Activate(ADrawContext&) override { return false; }
    };
    // Three vertices of three floats each, which is why the mesh below passes Floats(9).
    struct UnboundVertices : Devices::VertexBuffer {
        UnboundVertices(AVirtualDevice* device, AVertexFormat* format, const Floats& words)
            : Devices::VertexBuffer(format, 3, 0, words.data(), {}, EAccessFlags::ReadWrite,
                                    EBufferState::System, device, true) {}
        bool Activate(ADrawContext&) override { return false; }
    };
    // A bound index buffer of another mesh is let go of when this one's cannot be bound.
    const AutoPtr<SimpleMesh> other = MakeMesh(TriangleList, 3, {0, 1, 2});
    // Leaves the index buffer of `other` bound, so that the last expectation has something to see
    // released.
    EXPECT_THAT(DrawCalls(*other), ElementsAre("Draw(4, 0, 1)"));
    // The first mesh fails at its indices, after vertices that can be bound; the second fails at
    // its vertices and has no indices.
    const AutoPtr<SimpleMesh> meshes[] = {
        new SimpleMesh(TriangleList, MakeZigzag(3), new Unbound(mDevice, {0, 1, 2})),
        new SimpleMesh(
            TriangleList,
            new UnboundVertices(mDevice, AcquireFormat(mDevice, EVertexFormat::Position), Floats(9)))};
    for (const AutoPtr<SimpleMesh>& mesh : meshes) {
        mHandler.offers = 0;
        EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
        EXPECT_EQ(mHandler.offers, 1);
    }
    EXPECT_EQ(mDevice->BoundIndexBuffer(), nullptr);
}

// A bound buffer whose state says that the device holds its data, when it does not, cannot be activated
// again: the draw goes to the handler, and bound vertices let go of the index buffer.
TEST_F(SimpleMeshes, LeaveToTheHandlerABoundBufferWhoseDataAreNotOnTheDevice) {
    // The first round loses the vertices, the second the indices.
    for (const bool indicesLost : {false, true}) {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 6, {0, 1, 2});
        EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
        if (indicesLost) {
            // The new buffer is bound straight on the device, past the mesh, so the next draw
            // finds it bound although it was never uploaded.
            mesh->IndexBuffer(NewIndices(mDevice, {2, 1, 0}));
            mDevice->SetIndexBuffer(mesh->IndexBuffer());
        } else {
            mesh->VertexBuffer(MakeZigzag(6));
            AVertexBuffer* vertices = mesh->VertexBuffer();
            mDevice->SetVertexBuffers(1, &vertices);
        }
        // The cast gives both branches the common type IBuffer, since the two buffer classes
        // differ.
        IBuffer& lost = indicesLost ? static_cast<IBuffer&>(*mesh->IndexBuffer()) : *mesh->VertexBuffer();
        // Claims that the data are on the device. Together with the binding above, this is the
        // state in which activating the buffer again fails.
        lost.BufferState(EBufferState::Device);
        mHandler.offers = 0;
        EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
        EXPECT_EQ(mHandler.offers, 1);
        // With the indices lost, nothing stays bound as index buffer; with the vertices lost, the
        // index buffer of the first draw is still bound.
        EXPECT_EQ(mDevice->BoundIndexBuffer() == nullptr, indicesLost);
        // The marks that the draw set must go on the failing path as well, or the buffers would
        // stay marked as in use.
        EXPECT_FALSE(HasAny(mesh->VertexBuffer()->State(), EResourceState::InUse));
        EXPECT_FALSE(HasAny(mesh->IndexBuffer()->State(), EResourceState::InUse));
    }
}

// The draw manager's wire box is the twelve edges of the unit cube, each drawn once.
TEST_F(SimpleMeshes, AWireBoxDrawsEachEdgeOfTheCubeOnce) {
    mContext->ViewMatrix(new SharedMatrix);
    mContext->ProjMatrix(new SharedMatrix);
    Sys::Drawing().DrawBox(*mContext, SBox3(-1, -1, -1, 1, 1, 1), false, false, vec4<float>(1, 0, 0, 1));
    // Twelve lines of two indices each, hence the 24 indices read back below.
    EXPECT_THAT(TakeCalls(mDevice, "Draw"), ElementsAre("Draw(2, 0, 12)"));
    const Floats words = WordsIn(mDevice->BoundVertexBuffer(0));
    // The stride counts floats here, not bytes, as it is multiplied directly into an index of the
    // float array.
    const int stride = mDevice->BoundVertexFormat()->Stride();
    std::set<std::pair<std::array<float, 3>, std::array<float, 3>>> edges;
    const Indices indices = IndicesIn(mDevice->BoundIndexBuffer());
    ASSERT_EQ(indices.size(), 24u);
    for (std::size_t i = 0; i < indices.size(); i += 2) {
        std::array<float, 3> ends[2];
        for (int end = 0; end < 2; ++end) {
            // The position is taken to be the first three floats of a vertex. `at` throws if an
            // index points past the vertices, so a bad index fails the test and does not read
            // stray memory.
            std::copy_n(&words.at(indices[i + end] * stride), 3, ends[end].begin());
        }
        // Between corners of the unit cube the differences add up to 1 along an edge, 2 across a
        // face and 3 through the middle. The box asked for runs from -1 to 1, but the vertices
        // stay those of the unit cube.
        EXPECT_EQ(std::abs(ends[0][0] - ends[1][0]) + std::abs(ends[0][1] - ends[1][1]) +
                      std::abs(ends[0][2] - ends[1][2]),
                  1)
            << "an edge of the cube";
        // The ends are put in order first, so an edge drawn from B to A counts as the same as one
        // from A to B.
        edges.insert(std::minmax(ends[0], ends[1]));
    }
    // Twelve lines were drawn and twelve different edges found, so none is missing or drawn twice.
    EXPECT_EQ(edges.size(), 12u);
}

// A screen quad is drawn as two triangles, and then the device may submit what it has; so too a bitmap
// geometry and a box.
TEST_F(SimpleMeshes, AScreenQuadDrawsTwoTrianglesAndThenLetsTheDeviceSubmit) {
    mContext->ViewMatrix(new SharedMatrix);
    mContext->ProjMatrix(new SharedMatrix);
    mContext->WorldMatrix(new SharedMatrix);
    // Drops what was recorded before, runs the draw and keeps the draw and submit calls in their
    // order. That order matters, as the submit has to follow the draw.
    const auto drawn = [&](auto draw) {
        TakeCalls(mDevice);
        draw();
        std::vector<std::string> calls = TakeCalls(mDevice);
        std::erase_if(calls, [](const std::string& call) {
            return !call.starts_with("Draw") && !call.starts_with("FinishCommands");
        });
        return calls;
    };
    const AutoPtr<SolidEffectInstance> solid = NewSolid(mDevice);
    EXPECT_THAT(drawn([&] { Sys::Drawing().DrawScreenQuadEffect(*mContext, *solid, false); }),
                ElementsAre("Draw(4, 0, 2)", "FinishCommands(0)"));
    EXPECT_THAT(drawn([&] {
                    Sys::Drawing().DrawBitmap(*mContext, {0, 0, 8, 8}, {0, 0, 1, 1}, *solid,
                                              MakeMesh(TriangleList, 3));
                }),
                ElementsAre("Draw(4, 0, 1)", "FinishCommands(0)"));
    // Six faces of two triangles each make the 12 primitives.
    EXPECT_THAT(
        drawn([&] { Sys::Drawing().DrawBox(*mContext, SBox3(0, 0, 0, 1, 1, 1), true, false, *solid); }),
        ElementsAre("Draw(4, 0, 12)", "FinishCommands(0)"));
}

TEST_F(SimpleMeshes, OfferATinyBufferToTheHandlerFirst) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 3);
    // This mark turns the order round: the handler is asked before the device is tried, although
    // the device could draw the mesh.
    mesh->VertexBuffer()->State(mesh->VertexBuffer()->State() | EResourceState::TooSmallForDevice);
    EXPECT_THAT(DrawCalls(*mesh), IsEmpty());
    mHandler.accepts = false;
    EXPECT_THAT(DrawCalls(*mesh), ElementsAre("Draw(4, 0, 1)"));
    // One offer for each of the two draws; a handler that declines is not asked a second time
    // within the same draw.
    EXPECT_EQ(mHandler.offers, 2);
}

TEST_F(SimpleMeshes, ConvertToPatchesAndSayWhenTheyCannot) {
    // One strip without indices and one with 16-bit indices, as the unrolled list is built from
    // vertex numbers in the first case and from the existing indices in the second.
    const AutoPtr<SimpleMesh> plain = MakeMesh(TriangleStrip, 5);
    const AutoPtr<SimpleMesh> indexed = MakeMesh(TriangleStrip, 10, {9, 8, 7, 6}, EElementFormat::Index16);
    EXPECT_TRUE(plain->ConvertPrimitiveType(PatchList(3)));
    EXPECT_TRUE(indexed->ConvertPrimitiveType(PatchList(3)));
    // Five vertices give three triangles: 0 1 2, then 3 2 1, then 2 3 4. The second is written
    // backwards because every other triangle of a strip has the opposite winding, and in a list
    // each must face the same way by itself.
    EXPECT_THAT(IndicesOf(*plain), ElementsAre(0, 1, 2, 3, 2, 1, 2, 3, 4));
    // The same pattern applied to the stored values: 9 8 7, then 6 7 8.
    EXPECT_THAT(IndicesOf(*indexed), ElementsAre(9, 8, 7, 6, 7, 8));
    EXPECT_EQ(plain->PrimitiveCount(), 3);
    const AutoPtr<SimpleMesh> single = MakeMesh(TriangleStrip, 3);
    EXPECT_TRUE(single->ConvertPrimitiveType(PatchList(3)));
    EXPECT_THAT(IndicesOf(*single), ElementsAre(0, 1, 2));
    // A strip too short for a triangle has nothing to unroll.
    const AutoPtr<SimpleMesh> none = MakeMesh(TriangleStrip, 2);
    // The conversion still succeeds and changes the type, although there are no triangles to
    // write.
    EXPECT_TRUE(none->ConvertPrimitiveType(PatchList(3)));
    EXPECT_EQ(none->PrimitiveType(), PatchList(3));
    // Indices that cannot be read stay a strip.
    const Indices four = {0, 1, 2, 3};
    const AutoPtr<SimpleMesh> unreadable =
        new SimpleMesh(TriangleStrip, MakeZigzag(4),
                       Sys::Caches().Buffers().Acquire(4, EElementFormat::Index32, false, four.data(), {},
                                                       EAccessFlags::None, EBufferState::Device));
    // The type must not change on its own here: strip indices read as patches of three would give
    // other triangles.
    EXPECT_FALSE(unreadable->ConvertPrimitiveType(PatchList(3)));
    EXPECT_EQ(unreadable->PrimitiveType(), TriangleStrip);

    EXPECT_TRUE(plain->ConvertPrimitiveType(TriangleList));
    EXPECT_FALSE(plain->ConvertPrimitiveType(PatchList(2)));
    EXPECT_EQ(plain->PrimitiveType(), TriangleList);

    // Ignores the type it is given, so a conversion cannot take effect.
    struct Fixed : SimpleMesh {
        void PrimitiveType(EPrimitiveType) override {}
    };
    // The qualified call goes to the default of IRenderGeom, past the override in SimpleMesh, and
    // must say that the conversion failed.
    EXPECT_FALSE(AutoPtr<Fixed>(new Fixed)->IRenderGeom::ConvertPrimitiveType(PatchList(1)));
}

// A type is taken only where the same elements read alike: lists and their patches, or patches of one
// corner; and plain lists, strips and patches of three consolidate.
TEST_F(SimpleMeshes, TakeOnlyTypesThatReadTheirElementsAlike) {
    // A line strip may become patches of one corner, as each element then stands alone, but a
    // point list cannot become patches of two, which would pair up its points. Asking for the type
    // a mesh already has succeeds.
    const struct {
        EPrimitiveType from, to;
        bool converts;
    } conversions[] = {
        {LineList, PatchList(2), true},     {PatchList(2), LineList, true},
        {TriangleList, PatchList(3), true}, {PatchList(3), TriangleList, true},
        {PointList, PatchList(1), true},    {LineStrip, PatchList(1), true},
        {LineList, PatchList(3), false},    {PatchList(2), TriangleList, false},
        {TriangleList, LineList, false},    {PointList, PatchList(2), false},
        {LineStrip, LineStrip, true},
    };
    for (const auto& [from, to, converts] : conversions) {
        const AutoPtr<SimpleMesh> mesh = MakeMesh(from, 6);
        EXPECT_EQ(mesh->ConvertPrimitiveType(to), converts)
            << static_cast<int>(from) << " to " << static_cast<int>(to);
        // A refused conversion leaves the old type in place.
        EXPECT_EQ(mesh->PrimitiveType(), converts ? to : from);
    }
    // The first entry spells out std::pair because the type of the list cannot be deduced from the
    // bare braces of the others.
    for (const auto& [type, consolidates] : {std::pair{PointList, true},
                                             {LineList, true},
                                             {LineStrip, true},
                                             {TriangleList, true},
                                             {TriangleStrip, true},
                                             {PatchList(3), true},
                                             {PatchList(2), false},
                                             {PatchList(4), false}}) {
        EXPECT_EQ(MakeMesh(type, 6)->CanConsolidatePrimitiveType(), consolidates) << static_cast<int>(type);
    }
}

TEST_F(SimpleMeshes, MeasureTheirVerticesOnDemandAndTheirMemoryByTheirBuffers) {
    const AutoPtr<SimpleMesh> mesh = new SimpleMesh;
    // Each vertex has five floats, a position and then two texture coordinates: (1, 5, 0) with (2,
    // -1), and (-2, 6, 3) with (7, -4). The box is the smallest and largest of each position
    // component.
    mesh->VertexBuffer(MakeVertices(EVertexFormat::Position | EVertexFormat::TexCoord0,
                                    {1, 5, 0, /**/ 2, -1, /**/ -2, 6, 3, /**/ 7, -4}));
    EXPECT_EQ(mesh->ModelBox(), Box3(-2, 5, 0, 1, 6, 3));
    vec3<float> minimum, maximum;
    mesh->GetTextureDomain(minimum, maximum);
    // Two coordinates say nothing about the third axis, which runs from 0 to 1.
    EXPECT_EQ(Box3(minimum, maximum), Box3(2, -4, 0, 7, -1, 1));
    // Without vertices the domain is the unit cube; without coordinates the caller's values stay; with
    // coordinates that cannot be read it reaches to 512.
    const Floats one = {1, 5, 0, 2, -1};
    const AutoPtr<SimpleMesh> unreadable = new SimpleMesh(
        TriangleList,
        Sys::Caches().Buffers().Acquire(
            Sys::Caches().VertexFormats().Acquire(EVertexFormat::Position | EVertexFormat::TexCoord0), 1, 0,
            one.data(), {}, EAccessFlags::None, EBufferState::Device));
    // Coordinates in a stream of their own are measured too.
    const AutoPtr<AVertexBuffer> positions = MakeZigzag(2),
                                 uvs = MakeVertices(TexCoordBit(0), {2, -1, 7, -4});
    AVertexBuffer* const streams[] = {positions, uvs};
    const struct {
        AutoPtr<SimpleMesh> mesh;
        Box3 domain;
    } domains[] = {{new SimpleMesh, Box3(0, 0, 0, 1, 1, 1)},
                   {MakeMesh(TriangleList, 3), Box3(-7, -7, -7, 7, 7, 7)},
                   {unreadable, Box3(0, 0, 0, 512, 512, 512)},
                   {new SimpleMesh(PointList, mDevice->Caches().Buffers().Acquire(streams, 2), nullptr),
                    Box3(2, -4, 0, 7, -1, 1)}};
    for (const auto& [geometry, domain] : domains) {
        // Set before each call to values that no measured domain has, so the row that expects -7
        // to 7 proves that the caller's values were left alone.
        minimum = vec3<float>(-7);
        maximum = vec3<float>(7);
        geometry->GetTextureDomain(minimum, maximum);
        EXPECT_EQ(Box3(minimum, maximum), domain);
    }

    // Their memory is that of their buffers, which take their stamps.
    mesh->IndexBuffer(NewIndices(mDevice, {0, 1, 1}));
    // The stamp is the second argument, 5, and it must reach the vertex and the index buffer
    // alike.
    mesh->StampSubResource(3, 5);
    EXPECT_EQ(std::pair(mesh->VertexBuffer()->FrameStamp(), mesh->IndexBuffer()->FrameStamp()),
              std::pair(5, 5));
    const std::uint64_t vertexBytes = mesh->VertexBuffer()->SizeInMemory(EMemoryScope::All);
    const std::uint64_t indexBytes = mesh->IndexBuffer()->SizeInMemory(EMemoryScope::All);
    // The sizes are bounded from below by the data, 40 bytes of vertices and 12 of indices, since
    // a buffer may count more than its contents. The mesh must then report exactly the sum of the
    // two.
    EXPECT_GE(vertexBytes, 10 * sizeof(float));
    EXPECT_GE(indexBytes, 3 * sizeof(std::uint32_t));
    EXPECT_EQ(mesh->SizeInMemory(EMemoryScope::All), vertexBytes + indexBytes);

    // A ray is not measured against them.
    Objects::_Range range;
    EXPECT_FALSE(mesh->IntersectTest(Ray<float>({0, 0, 0}, {0, 0, 1}), range));
    EXPECT_THAT(Messages(), ElementsAre("not implemented"));
}

TEST_F(SimpleMeshes, ACloneOwnsItsBuffersAndCanGainNormalsAlone) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleStrip, 4, {0, 1, 2, 3});
    mesh->Name(Intern(L"strip"));
    // The clone copies the contents into buffers of its own, so changing it cannot reach the
    // original; assignment, tested beside it, shares them.
    const AutoPtr<SimpleMesh> clone = mesh->Clone();
    const AutoPtr<SimpleMesh> assigned = new SimpleMesh;
    *assigned = *mesh;
    EXPECT_EQ(clone->Name(), mesh->Name());
    EXPECT_EQ(assigned->Name(), mesh->Name());
    // An assigned mesh shares the buffers.
    EXPECT_EQ(assigned->IndexBuffer(), mesh->IndexBuffer());
    EXPECT_EQ(assigned->VertexBuffer(), mesh->VertexBuffer());
    EXPECT_EQ(std::pair(assigned->PrimitiveType(), assigned->PrimitiveCount()), std::pair(TriangleStrip, 2));
    EXPECT_NE(clone->IndexBuffer(), mesh->IndexBuffer());
    EXPECT_EQ(IndicesOf(*clone), IndicesOf(*mesh));
    // A box handed to the constructor is kept as given and travels with an assignment; it is not
    // measured again from the vertices.
    const Box3 given(-1, -1, -1, 9, 9, 9);
    *assigned = *AutoPtr(new SimpleMesh(TriangleStrip, mesh->VertexBuffer(), nullptr, &given));
    EXPECT_EQ(assigned->ModelBox(), given) << "and the box";

    ASSERT_TRUE(clone->ComputeMissingVertexData(
        AcquireFormat(mDevice, EVertexFormat::Position | EVertexFormat::Normal), 0));
    const MappedField<const vec3<float>> normals(clone->VertexBuffer(), EVertexFieldUsage::Normal);
    ASSERT_EQ(normals.Count(), 4);
    // The sign depends on which way the strip winds, so just the size of z is checked.
    EXPECT_NEAR(std::abs(normals[2].z), 1, 1e-6);
    EXPECT_EQ(clone->PrimitiveCount(), 2);
    // The normals went into the clone's vertices alone; with shared buffers the original's format
    // would have gained them too.
    EXPECT_FALSE(mesh->VertexFormat()->Contains(EVertexFieldUsage::Normal));
}

// A second draw finds the buffers bound from the first; classes of the host's own still take their own ways.
TEST_F(SimpleMeshes, DrawAgainThroughTheFunctionsOfTheirOwnKindOfMeshAndBuffer) {
    // One set of counters serves all three classes below, which hold it by reference; it is
    // therefore reset before each case.
    struct Counts {
        int draws = 0, vertexActivations = 0, indexActivations = 0;
    } counts;
    struct Vertices : Devices::VertexBuffer {
        Vertices(AVirtualDevice* device, AVertexFormat* format, const Floats& words, Counts& counts)
            : Devices::VertexBuffer(format, std::ssize(words) / format->Stride(), 0, words.data(), {},
                                    EAccessFlags::ReadWrite, EBufferState::System, device, true),
              counts(counts) {}
        // Counts the call and then does the ordinary work, so the draw itself goes on as with a
        // plain buffer.
        bool Activate(ADrawContext& context) override {
            ++counts.vertexActivations;
            return Devices::VertexBuffer::Activate(context);
        }
        Counts& counts;
    };
    struct IndexList : AIndexBuffer {
        IndexList(AVirtualDevice* device, const std::vector<std::uint32_t>& indices, Counts& counts)
            : AIndexBuffer(std::ssize(indices), EElementFormat::Index32, false, indices.data(), {},
                           EAccessFlags::ReadWrite, EBufferState::System, device, true),
              counts(counts) {}
        bool Activate(ADrawContext& context) override {
            ++counts.indexActivations;
            return AIndexBuffer::Activate(context);
        }
        Counts& counts;
    };
    struct Mesh : SimpleMesh {
        Mesh(AVertexBuffer* vertices, AIndexBuffer* indices, Counts& counts)
            : SimpleMesh(TriangleList, vertices, indices), counts(counts) {}
        // Passes on 1 in place of the count it was given. The recorded calls thus show one
        // triangle where the six indices hold two, which proves that the draw went through this
        // override.
        void DrawGeometry(ADrawContext& context, int start, int) override {
            ++counts.draws;
            SimpleMesh::DrawGeometry(context, start, 1);
        }
        Counts& counts;
    };

    AVertexFormat* const format = AcquireFormat(mDevice, EVertexFormat::Position);
    const Floats words(18);
    const std::vector<std::uint32_t> indices{0, 1, 2, 3, 4, 5};
    // The expected counts are in the order draws, vertex activations, index activations. Each case
    // overrides one function and expects it twice, once for each draw, with the others at 0.
    const struct {
        const char* kind;
        AutoPtr<SimpleMesh> mesh;
        Counts expected;
        std::vector<std::string> draws;
    } cases[] = {
        {"mesh",
         new Mesh(MakeVertices(EVertexFormat::Position, words), NewIndices(mDevice, indices), counts),
         {2, 0, 0},
         {"Draw(4, 0, 1)", "Draw(4, 0, 1)"}},
        {"vertices",
         new SimpleMesh(TriangleList, new Vertices(mDevice, format, words, counts)),
         {0, 2, 0},
         {"Draw(4, 0, 2)", "Draw(4, 0, 2)"}},
        {"indices",
         new SimpleMesh(TriangleList, MakeVertices(EVertexFormat::Position, words),
                        new IndexList(mDevice, indices, counts)),
         {0, 0, 2},
         {"Draw(4, 0, 2)", "Draw(4, 0, 2)"}},
    };
    for (const auto& [kind, mesh, expected, draws] : cases) {
        SCOPED_TRACE(kind);
        counts = {};
        std::vector<std::string> calls = DrawCalls(*mesh);
        // Makes sure that the second draw starts with the vertices bound. That is the case where a
        // shortcut could skip the overrides.
        EXPECT_EQ(mDevice->BoundVertexBuffer(0), mesh->VertexBuffer());
        const std::vector<std::string> again = DrawCalls(*mesh);
        calls.insert(calls.end(), again.begin(), again.end());
        EXPECT_EQ(calls, draws);
        EXPECT_EQ(counts.draws, expected.draws);
        EXPECT_EQ(counts.vertexActivations, expected.vertexActivations);
        EXPECT_EQ(counts.indexActivations, expected.indexActivations);
    }
}

// A mesh drawn again in a later frame stamps each of its buffers with that frame, so that paging leaves them
// be, and activates the device half of each.
TEST_F(SimpleMeshes, DrawAgainStampingAndActivatingEachBuffer) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(TriangleList, 6, {0, 1, 2, 3, 4, 5});
    mesh->Draw(*mContext, 0);
    IBuffer* const buffers[] = {mesh->VertexBuffer(), mesh->IndexBuffer()};
    for (IBuffer* buffer : buffers) {
        // The first draw must have created the device half, or there would be nothing to activate
        // below.
        ASSERT_TRUE(buffer->DeviceBuffer());
        // Asks for a new binding by hand; the second draw clears this if it activates the device
        // half, even though the buffer is already bound.
        buffer->DeviceBuffer()->NeedBinding(true);
    }
    const int frame = Sys::FrameStamp();
    // The stamp is global to the system and is put back at the end. The checks in between are
    // EXPECTs, which do not leave the test early, so the restore is reached even when they fail.
    Sys::FrameStamp(frame + 5);
    mesh->Draw(*mContext, 0);
    for (IBuffer* buffer : buffers) {
        EXPECT_EQ(buffer->FrameStamp(), frame + 5);
        EXPECT_FALSE(buffer->DeviceBuffer()->NeedBinding());
    }
    Sys::FrameStamp(frame);
}

// A mesh of the host's own that draws its ranges its own way is drawn so whole too, and again.
TEST_F(SimpleMeshes, DrawWholeThroughTheRangeDrawOfItsOwnKind) {
    struct Mesh : SimpleMesh {
        using SimpleMesh::Draw;
        explicit Mesh(AVertexBuffer* vertices) : SimpleMesh(TriangleList, vertices) {}
        // The override hides the base's other Draw overloads, hence the using declaration above.
        // Drawing the whole mesh by its level alone must still arrive here.
        void Draw(ADrawContext& context, int lod, int start, int count) override {
            ++draws;
            SimpleMesh::Draw(context, lod, start, count);
        }
        int draws = 0;
    };
    const AutoPtr<Mesh> mesh = new Mesh(MakeVertices(EVertexFormat::Position, Floats(18)));
    for (int i = 0; i < 2; ++i) {
        mesh->Draw(*mContext, 0);
    }
    EXPECT_EQ(mesh->draws, 2);
    // Eighteen floats are six positions, so each whole draw has two triangles.
    EXPECT_THAT(TakeCalls(mDevice, "Draw"), ElementsAre("Draw(4, 0, 2)", "Draw(4, 0, 2)"));
}

// The diagnostic device records every call that a host makes, so a mesh drawn again with all its buffers
// bound still binds them there, with or without indices, whether the device was asked for by the flag (also
// when it poses as another class) or by its class name, and even after a mesh was drawn again on a device
// that records nothing.
TEST_F(SimpleMeshes, DrawAgainBindingAllOnTheDiagnosticDevice) {
    const Floats words(18);
    AVirtualDevice* const plain = CreateDevice(DeviceNames::Null());
    const AutoPtr<SimpleMesh> plainMesh =
        new SimpleMesh(TriangleList, NewStream(plain, EVertexFormat::Position, words));
    const AutoPtr<ADrawContext> plainContext = new ADrawContext(plain);
    // Drawn twice, so that the second draw runs from buffers that are already bound on a device
    // that records nothing. Whatever that leaves behind must not carry over to the devices below.
    plainMesh->Draw(*plainContext, 0);
    plainMesh->Draw(*plainContext, 0);
    const struct {
        const char* name;
        AVirtualDevice* device;
    } devices[] = {
        {"by the flag", mDevice},
        {"by the flag, posing as another class", CreateDiagDevice({.className = DeviceNames::Dx11()})},
        {"by its class name", CreateDevice(DeviceNames::Diag())}};
    for (const auto& [name, device] : devices) {
        SCOPED_TRACE(name);
        const AutoPtr<ADrawContext> context = new ADrawContext(device);
        for (const Indices& indices : {Indices{}, Indices{0, 1, 2}}) {
            SCOPED_TRACE(indices.size());
            const AutoPtr<SimpleMesh> mesh = new SimpleMesh(
                TriangleList, NewStream(device, EVertexFormat::Position, words), NewIndices(device, indices));
            mesh->Draw(*context, 0);
            // Taking the calls empties the record, so the next comparison sees the second draw
            // alone. It must match the first call for call, including the arguments.
            const std::vector<std::string> first = TakeCalls(device, "Set");
            mesh->Draw(*context, 0);
            EXPECT_EQ(TakeCalls(device, "Set"), first);
            // Comparing the two draws would also succeed if both had recorded nothing, so the
            // binding calls are asked for by name. The index buffer is set even when the mesh has
            // no indices.
            EXPECT_THAT(first, testing::IsSupersetOf({testing::StartsWith("SetVertexFormat("),
                                                      testing::StartsWith("SetVertexBuffers("),
                                                      testing::StartsWith("SetIndexBuffer(")}));
        }
    }
}

} // namespace
} // namespace Vyr::Test
