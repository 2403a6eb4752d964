/*
 * Draws symbol sets and single quads through SymbolSetEffect and compares the pixels and depths
 * with values worked out by hand. The fixture builds a small two-chart texture and a stock effect
 * instance that the tests then alter, so a test's steps build on the state left by the ones
 * before. Other tests look at the effect itself: how it is copied and cloned, what becomes of the
 * effect nested in it, and what happens when there is none. The shader texts are checked at the
 * end without macros.
 */
#include "shaders/SymbolSetTexts.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "vyr/effects/builtin/SymbolSetEffect.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/textures/Atlas.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;

constexpr int kSize = 32;

// The projection puts a point at x/z and y/z, so on 32 pixels (-1, 0, 2) lands at (8, 16) and (4,
// 4, 8) at (24, 8). Expected pictures are squares around these two centres.
class SymbolSetPicture : public PictureTest {
protected:
    SymbolSetPicture() {
        // The 4 by 2 texture is cut into charts of 2 by 2 texels. The numbers 0 and 1 given to Add
        // are those by which TwoSymbols picks its charts.
        mCatalog->Atlas(new UniformAtlas(mCatalog, {2, 2}, 0));
        mCatalog->Atlas()->Add(nullptr, nullptr, 0, nullptr);
        mCatalog->Atlas()->Add(nullptr, nullptr, 1, nullptr);
        // Point filtering keeps the texels' edges sharp, so the pictures can be compared as plain
        // rectangles.
        mSymbols->Texture(TextureInstance::CreateFromRaster(*mContext, mCatalog, ETextureFilter::Point,
                                                            ETextureAddress::Clamp));
        mSymbols->Scale(8);
    }

    /// A red symbol near the eye on the left, and a green one far from it on the right.
    Image TwoSymbols() {
        mProjection = ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, true).ToMat4();
        const AutoPtr<ASymbolSet> set = new ASymbolSet(mDevice);
        // This symbol's own alpha is 0, so an opaque red in the picture can only have come from
        // the texture.
        set->Add({0, {-1, 0, 2}, {1, 0, 0, 0}});
        set->Add({1, {4, 4, 8}, kGreen});
        set->Catalog(mCatalog);
        set->Update();
        return Render([&] { Draw(set, mSymbols); });
    }

    /// Draws a quad at depth 0.5 whose vertices have the draw order 0.9, and answers the depth that it gets.
    float DepthDrawnBy(EffectInstance* instance) {
        // White pixels everywhere show that the quad was really drawn over the target, and so that
        // the depth read at (5, 5) is its own. The texture coordinates are 0, where the catalog's
        // texel has a red of 1 and gives the full alpha.
        const auto quad =
            MeshOf(EPrimitiveType::TriangleStrip,
                   {{Usage::Position, Float3, {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f}},
                    {Usage::Color, Float4, {1}},
                    {TexCoordUsage(0), Float2, {0}},
                    {TexCoordUsage(1), Float2, {0}},
                    {Usage::DrawOrderZ, Float1, {0.9f}}});
        EXPECT_THAT(Render([&] { Draw(quad, instance); }), AllPixels(kWhite));
        return ReadBack(mDepthTarget).At(5, 5).x;
    }

    /// Two charts: one that is full but for its bottom right quarter, and one that is 0.6 throughout.
    AutoPtr<ASimpleTexture> mCatalog =
        MakeTexture(Image(4, 2, Color(0.6f, 1, 1, 0)).Fill(0, 0, 2, 2, kRed).Fill(1, 1, 2, 2, kBlue));
    AutoPtr<SymbolSetEffectInstance> mSymbols =
        NewStockInstance<SymbolSetEffectInstance>(mDevice, L"Stock_SymbolSet");
};

TEST_F(SymbolSetPicture, SymbolsKeepTheirSizeAndTakeTheirAlphaFromTheTexturesRed) {
    // A scale of 8 gives squares of 8 pixels, and 4 gives 4, for the near and the far symbol
    // alike. The red symbol's bottom right quarter has alpha 0, since blue texels have no red, and
    // the green one has 0.6.
    for (const int half : {4, 2}) {
        mSymbols->Scale(2.0f * half);
        EXPECT_THAT(TwoSymbols(),
                    SamePixels(Image(kSize, kSize)
                                   .Fill(8 - half, 16 - half, 8 + half, 16 + half, kRed)
                                   .Fill(8, 16, 8 + half, 16 + half, {1, 0, 0, 0})
                                   .Fill(24 - half, 8 - half, 24 + half, 8 + half, {0, 1, 0, 0.6f})));
    }
    // The scale is still 4 from the last round of the loop, hence squares from 6 to 10 and from 14
    // to 18.
    mSymbols->Texture(TextureInstance::CreateFromRaster(*mContext, MakeTexture(Image(1, 1, kRed)),
                                                        ETextureFilter::Point, ETextureAddress::Clamp));
    EXPECT_THAT(TwoSymbols(),
                SamePixels(Image(kSize, kSize).Fill(6, 14, 10, 18, kRed).Fill(22, 6, 26, 10, kGreen)));
}

TEST_F(SymbolSetPicture, ATextureThatItsInstanceNowHoldsIsDrawnAtOnce) {
    const AutoPtr<ASimpleTexture> red = MakeTexture(Image(1, 1, kRed));
    const Image redSymbols = Image(kSize, kSize).Fill(4, 12, 12, 20, kRed).Fill(20, 4, 28, 12, kGreen);
    TwoSymbols();
    // Drawn once elsewhere, the texture is no news to the device.
    const AutoPtr<SymbolSetEffectInstance> catalogSymbols = mSymbols;
    mSymbols = NewStockInstance<SymbolSetEffectInstance>(mDevice, L"Stock_SymbolSet");
    mSymbols->Texture(
        TextureInstance::CreateFromRaster(*mContext, red, ETextureFilter::Point, ETextureAddress::Clamp));
    mSymbols->Scale(8);
    EXPECT_THAT(TwoSymbols(), SamePixels(redSymbols));

    // The first instance draws its catalog again, and then its texture instance is given the other
    // texture in place. The next drawing must show it, although the effect instance itself was not
    // touched.
    mSymbols = catalogSymbols;
    TwoSymbols();
    mSymbols->Texture()->TheTexture(red);
    EXPECT_THAT(TwoSymbols(), SamePixels(redSymbols));
}

TEST_F(SymbolSetPicture, PixelsAreAlphaTestedAndSymbolsClippedWholeByTheirAnchors) {
    mContext->AlphaTestEnabled(true);
    mContext->AlphaTestFunction(ECompare::Greater);
    mContext->AlphaTestReference(0.5f);
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // The plane keeps points with 0.01 - y >= 0: the red anchor at y = 0 stays and the green one
    // at y = 4 goes. The red symbol reaches above y = 0.01 but is drawn whole. The green one's
    // alpha of 0.6 would pass the test against 0.5, so only the plane can remove it.
    planes->Add({0, -1, 0, 0.01f});
    mContext->ClippingPlanes(planes);
    EXPECT_THAT(TwoSymbols(),
                SamePixels(Image(kSize, kSize).Fill(4, 12, 12, 20, kRed).Fill(8, 16, 12, 20, kClear)));
}

TEST_F(SymbolSetPicture, OnlyTheStockEffectSwitchesToTheDrawOrder) {
    mContext->DepthPriority(1 << 16);
    mContext->DrawOrderZ(0.7f);
    // With the draw order the depth is 0.5 + 0.5 * (0.7 + 0.9 - 1) = 0.8, and without it 0.5 -
    // 0.0625 = 0.4375. The last round shows that the switch can be undone. The format has a fifth
    // field only while ordered.
    for (const bool ordered : {false, true, false}) {
        mSymbols->UseDrawOrderZ(ordered);
        EXPECT_EQ(mSymbols->RequiredVertexFormat(nullptr).FieldCount(), ordered ? 5 : 4);
        EXPECT_NEAR(DepthDrawnBy(mSymbols), ordered ? 0.5 + 0.5 * (0.7 + 0.9 - 1) : 0.5 - 1 / 16.0, 1e-6);
    }

    const AutoPtr<SymbolSetEffect> source = new SymbolSetEffect(*mDevice);
    // The temporary pointer to the copied effect ends with this statement, so from here on the
    // instance has to keep its effect alive.
    const AutoPtr<SymbolSetEffectInstance> plain = InterfaceCast<SymbolSetEffectInstance>(
        AutoPtr<SymbolSetEffect>(new SymbolSetEffect(*source))->NewInstance());
    plain->Texture(mSymbols->Texture());
    // Asking for the draw order changes nothing here: the depth stays at 0.4375.
    plain->UseDrawOrderZ(true);
    EXPECT_NEAR(DepthDrawnBy(plain), 0.5 - 1 / 16.0, 1e-6);
    EXPECT_EQ(plain->TextureCount(), 0);
    EXPECT_TRUE(plain->IsTransparent(*mContext, nullptr));

    // A clone is of the same class on the other device; the default instance is one, of the effect's kind.
    IRenderEffect& stock = *mSymbols->Effect();
    const AutoPtr<AVirtualDevice> other = CreateDiagDevice();
    for (IRenderEffect* effect : {&stock, static_cast<IRenderEffect*>(source.Get())}) {
        const AutoPtr<IRenderEffect> clone = effect->CloneEffect(*other);
        EXPECT_EQ(clone->ClassName(), effect->ClassName());
        EXPECT_EQ(dynamic_cast<ARenderEffect&>(*clone).VirtualDevice(), other);
        // A second request must answer the same object, so the default instance is made once for
        // each effect.
        const EffectInstance& standard = effect->DefaultInstance();
        EXPECT_EQ(&effect->DefaultInstance(), &standard);
        EXPECT_EQ(standard.InstanceID(), 0u);
        EXPECT_NE(InterfaceCast<SymbolSetEffectInstance>(const_cast<EffectInstance*>(&standard)), nullptr);
    }
}

// A symbol-set effect that goes while another draws through it leaves the effect that it nests, which the
// cache keeps for others, inactive: that one takes the device again when it is activated itself.
TEST_F(SymbolSetPicture, AnEffectThatGoesWhileActiveLeavesItsNestedEffectInactive) {
    // The using declaration makes the inherited function callable from the test.
    struct Shared : SymbolSetEffect {
        using SymbolSetEffect::GetDefaultFXEffect;
    };
    {
        // The effect is destroyed at the end of this block without having been terminated.
        const AutoPtr<SymbolSetEffect> effect = new SymbolSetEffect(*mDevice);
        effect->Activate(*mContext, /*nested=*/true);
    }
    IRenderEffect* nested = Shared::GetDefaultFXEffect(*mDevice, false);
    nested->Activate(*mContext, false);
    EXPECT_EQ(mDevice->ActiveEffect(), nested);
    nested->Terminate();
}

TEST_F(SymbolSetPicture, WithoutANestedEffectThereAreNoParametersAndNoPasses) {
    struct Empty : SymbolSetEffect {
        explicit Empty(AVirtualDevice& device) : SymbolSetEffect(device, nullptr) {}
    };
    mSymbols = InterfaceCast<SymbolSetEffectInstance>(AutoPtr<Empty>(new Empty(*mDevice))->NewInstance());
    // With no nested effect there is no parameter to hold the scale, so it reads back as 0.
    // Drawing leaves the target clear and reports one message.
    mSymbols->Scale(3);
    EXPECT_EQ(mSymbols->Scale(), 0);
    EXPECT_THAT(TwoSymbols(), AllPixels(kClear));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("Failed to update effect.")));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(SymbolSet, ShaderTextCheck, EachText(Devices::kSymbolSetTexts, {}), DialectName);

} // namespace Vyr::Test
