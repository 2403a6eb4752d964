/*
 * Checks that a symbol set turns its symbols into a textured mesh of quads, and that markers and
 * symbol lists keep and find their values. A set gathers symbols with Add, writes four vertices
 * and six indices for each at Update and hands them to the device at Draw, so a symbol added after
 * an Update waits for the next one. The fixture looks at both results of a draw: the recorded
 * calls, and the contents of the buffers left bound. It changes a process-wide minimum, which its
 * destructor puts back.
 */
#include "geometry/MeshFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/Marker.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/objects/Scope.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(Markers, ASetterChangesOnlyItsOwnField) {
    AMarker marker(static_cast<EMarkerType>(3), vec2<float>(2, 3), {0, 1, 0, 1});
    marker.Y(5);
    const std::unique_ptr<AMarker> clone(marker.Clone());
    EXPECT_EQ(clone->Position(), vec3<float>(2, 5, 0));
    EXPECT_EQ(clone->Color(), vec4<float>(0, 1, 0, 1));
    EXPECT_EQ(ToBits(clone->Type()), 3);
    EXPECT_EQ(ToBits(AMarker().Type()), 27);
}

TEST(Symbols, AreFoundWhateverTheirID) {
    SymbolList symbols;
    symbols.Add(ASymbol(1, {1, 2, 3}, {1, 0, 0, 1}, {4, 4}));
    symbols.Add(ASymbol(2, {1, 2, 3}));
    // The ID of 9 matches neither symbol, yet the second is found, because everything but the ID
    // is equal. The first differs in its colour and size until the Set below strips them.
    EXPECT_EQ(symbols.IndexOf(ASymbol(9, {1, 2, 3})), 1);
    symbols[0].Set(1, {1, 2, 3}, nullptr, nullptr, nullptr);
    EXPECT_EQ(symbols.IndexOf(ASymbol(9, {1, 2, 3})), 0);
}

class SymbolSets : public MeshTest {
protected:
    // What reaches the device is read back from its bindings, so no mesh may be too small for that road.
    SymbolSets() { AVertexBuffer::MinimumHardwareFloats(0); }
    ~SymbolSets() override { AVertexBuffer::MinimumHardwareFloats(mMinimumHardwareFloats); }

    std::vector<std::string> DrawCalls(ASymbolSet& set) {
        set.Draw(*mContext, 0);
        return TakeCalls(mDevice, "Draw");
    }

    // Initialized before the constructor's body runs, so it still sees the minimum that the body
    // then replaces with 0.
    const int mMinimumHardwareFloats = AVertexBuffer::MinimumHardwareFloats();
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
    AutoPtr<ASymbolSet> mSet = new ASymbolSet(mDevice);
};

TEST_F(SymbolSets, EachSymbolBecomesAQuadOverItsChart) {
    AutoPtr<ASimpleTexture> catalog;
    mDevice->Caches().Textures().Acquire({.width = 64, .height = 128, .format = EFORMAT_R8G8B8A8_UNORM},
                                         nullptr, EResizeMethod::KeepSize, catalog);
    catalog->Atlas(new UniformAtlas(catalog, {16, 16}, 0));
    // The chart at 16, 32 is 16 texels square in a texture of 64 by 128, so it spans 16/64 to
    // 32/64 = 0.25 to 0.5 across and 32/128 to 48/128 = 0.25 to 0.375 down.
    catalog->Atlas()->Add(nullptr, nullptr, 0, nullptr)->Origin({16, 32});
    mSet->Catalog(catalog);
    mSet->Add(ASymbol(0, {1, 2, 3}, {4, 5, 6, 7}));
    mSet->Add(ASymbol(/*id=*/1, {0, 0, 0}));

    for (const bool counterClockwise : {false, true}) {
        const ScopedValue winding(ObjModel::mFrontIsCCW, counterClockwise);
        // The winding goes into the indices when they are built, so each pass needs an Update of
        // its own. Counter-clockwise swaps the last two corners of each triangle: 0, 1, 2 becomes
        // 0, 2, 1.
        mSet->Update();
        EXPECT_THAT(DrawCalls(*mSet), ElementsAre("Draw(4, 0, 4)"));
        EXPECT_EQ(IndicesIn(mDevice->BoundIndexBuffer()),
                  (counterClockwise ? Indices{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}
                                    : Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    }
    // The mesh takes the set's stamp.
    EXPECT_EQ(mSet->VertexFormat()->Stride(), 11);
    mSet->StampSubResource(0, 7);
    EXPECT_EQ(mDevice->BoundVertexBuffer(0)->FrameStamp(), 7);
    EXPECT_EQ(mDevice->BoundIndexBuffer()->FrameStamp(), 7);
    Floats firstQuad = WordsIn(mDevice->BoundVertexBuffer(0));
    // A symbol that has no chart shows the whole texture.
    Floats secondUVs;
    for (int vertex = 4; vertex < 8; ++vertex) {
        // The 11 floats of a vertex are 3 of position, 4 of colour, 2 of corner offset and 2 of
        // texture coordinates, which puts the last pair at 9 and 10. Vertices 4 to 7 belong to the
        // second symbol.
        secondUVs.insert(secondUVs.end(), {firstQuad.at(11 * vertex + 9), firstQuad.at(11 * vertex + 10)});
    }
    EXPECT_EQ(secondUVs, (Floats{0, 0, 1, 0, 1, 1, 0, 1}));
    // Cut to 4 * 11 floats only now, since the loop above still needed the second quad.
    firstQuad.resize(44);
    // clang-format off
    EXPECT_EQ(firstQuad, (Floats{1, 2, 3,  4, 5, 6, 7,  -0.5,  0.5,  0.25, 0.25,
                                 1, 2, 3,  4, 5, 6, 7,   0.5,  0.5,  0.5,  0.25,
                                 1, 2, 3,  4, 5, 6, 7,   0.5, -0.5,  0.5,  0.375,
                                 1, 2, 3,  4, 5, 6, 7,  -0.5, -0.5,  0.25, 0.375}));
    // clang-format on
}

// Where buffers may keep their system copies, a drawn mesh keeps them: 11 floats a vertex, 16-bit indices.
TEST_F(SymbolSets, KeepTheirSystemCopiesWhereBuffersMay) {
    const bool wasOn = Sys::EnableDualBufferMode();
    for (const bool on : {true, false}) {
        Sys::EnableDualBufferMode(on);
        // Created after the mode is switched, so that each pass has a device and a set that have
        // known only the one setting.
        const AutoPtr<AVirtualDevice> device = CreateDiagDevice();
        const AutoPtr<ASymbolSet> set = new ASymbolSet(device);
        set->Add({});
        set->Add({});
        EXPECT_EQ(set->SizeInMemory(EMemoryScope::System), sizeof(ASymbolSet)) << "nothing is built yet";
        set->Update();
        set->Draw(*AutoPtr(new ADrawContext(device)), 0);
        // Two symbols make 8 vertices of 44 bytes and 12 indices of 2 bytes: 352 + 24 = 376 bytes
        // on top of the object itself. With the mode off nothing remains in system memory once
        // drawn.
        EXPECT_EQ(set->SizeInMemory(EMemoryScope::System), sizeof(ASymbolSet) + (on ? 8 * 44 + 12 * 2 : 0));
    }
    Sys::EnableDualBufferMode(wasOn);
}

TEST_F(SymbolSets, NeverDrawMoreThanWasBuiltOrIsLeft) {
    mSet->Add({});
    EXPECT_THAT(DrawCalls(*mSet), IsEmpty());
    EXPECT_EQ(mSet->VertexCount(), 0) << "nothing is built yet";
    mSet->Update();
    mSet->Add({});
    // The second symbol came after the Update, so only the first one's two triangles are drawn.
    EXPECT_THAT(DrawCalls(*mSet), ElementsAre("Draw(4, 0, 2)"));
    mSet->Clear();
    // The Clear takes effect at once, without waiting for an Update to rebuild the mesh.
    EXPECT_THAT(DrawCalls(*mSet), IsEmpty());
    mSet->Update();
    EXPECT_EQ(mSet->VertexCount(), 0);
}

// Indices are 16 bits wide while they can number every vertex.
TEST_F(SymbolSets, TakeShortIndicesWhileTheyReach) {
    // 0x4000 symbols have 65536 vertices, the last of which is number 65535 and just fits 16 bits.
    // One symbol more brings the last number to 65539.
    for (const int count : {0x4000, 0x4001}) {
        const AutoPtr<ASymbolSet> set = new ASymbolSet(mDevice);
        for (int symbol = 0; symbol < count; ++symbol) {
            set->Add({});
        }
        set->Update();
        EXPECT_EQ(DrawCalls(*set).size(), 1u);
        ASSERT_TRUE(mDevice->BoundIndexBuffer());
        EXPECT_EQ(mDevice->BoundIndexBuffer()->ElementFormat(),
                  count == 0x4000 ? EElementFormat::Index16 : EElementFormat::Index32);
    }
}

TEST_F(SymbolSets, TheModelBoxFollowsEveryEdit) {
    EXPECT_TRUE(mSet->ModelBox().IsEmpty());
    EXPECT_EQ(mSet->Add(ASymbol(0, {1, 2, 3})), 1) << "the number added";
    mSet->Add(ASymbol(0, {-1, 0, 5}));
    EXPECT_EQ(mSet->ModelBox(), Box3(-1, 0, 3, 1, 2, 5));
    mSet->Add(ASymbol(0, {2, 1, 4}));
    EXPECT_EQ(mSet->ModelBox(), Box3(-1, 0, 3, 2, 2, 5));
    (*mSet)[0].Position().x = 7;
    // The position was changed through a reference, without a call that tells the set of a move,
    // and the box must reach 7 all the same.
    mSet->Add(ASymbol(0, {0, 0, 9}));
    EXPECT_EQ(mSet->ModelBox(), Box3(-1, 0, 3, 7, 2, 9));
    // Removing a symbol has to shrink the box: without 7, 2, 3 the largest x falls to 2, the
    // largest y to 1, and the smallest z rises to 4.
    mSet->RemoveAt(0);
    EXPECT_EQ(mSet->ModelBox(), Box3(-1, 0, 4, 2, 1, 9));
    mSet->Clear();
    EXPECT_TRUE(mSet->ModelBox().IsEmpty());
}

TEST_F(SymbolSets, CopiesHaveMeshesOfTheirOwn) {
    AutoPtr<ASimpleTexture> catalog;
    mDevice->Caches().Textures().Acquire({.width = 16, .height = 16, .format = EFORMAT_R8G8B8A8_UNORM},
                                         nullptr, EResizeMethod::KeepSize, catalog);
    mSet->Catalog(catalog);
    mSet->Name(Intern(L"marks"));
    mSet->Add({});
    mSet->IsScreenSpace(true);
    mSet->Update();
    const AutoPtr<ASymbolSet> clone = mSet->Clone();
    const AutoPtr<ASymbolSet> assigned = new ASymbolSet(nullptr);
    assigned->Add(ASymbol(0, {5, 5, 5}));
    // Asking for the box before the assignment makes sure that a box worked out for the old symbol
    // does not outlive it.
    EXPECT_FALSE(assigned->ModelBox().IsEmpty());
    *assigned = *mSet;
    EXPECT_EQ(assigned->ModelBox(), mSet->ModelBox());
    // The source grows and is rebuilt after both copies were made. They must stay at one quad, and
    // can draw it without an Update of their own.
    mSet->Add({});
    mSet->Update();
    for (ASymbolSet* copy : {clone.Get(), assigned.Get()}) {
        EXPECT_EQ(copy->VertexCount(), 4);
        EXPECT_EQ(ToBits(copy->SymbolStyle()), 0x10001u);
        EXPECT_THAT(DrawCalls(*copy), ElementsAre("Draw(4, 0, 2)"));
        EXPECT_EQ(copy->Name(), Intern(L"marks"));
        EXPECT_EQ(copy->Catalog(), catalog.Get());
    }
    // Normals that one copy derives are its own.
    ASSERT_TRUE(clone->ComputeMissingVertexData(AcquireFormat(mDevice, EVertexFormat::Normal), 0));
    EXPECT_TRUE(clone->VertexFormat()->Contains(EVertexFieldUsage::Normal));
    EXPECT_FALSE(assigned->VertexFormat()->Contains(EVertexFieldUsage::Normal));
}

} // namespace
} // namespace Vyr::Test
