/*
 * Checks the sort key that orders render items, and how an item carries its state through cloning,
 * resetting and drawing. The drawing tests put a recording function in place of real work, either
 * as the item's draw method or inside an effect instance that the standard draw reaches, and then
 * compare what it saw with what the item and the context were given. Recording functions passed as
 * plain function pointers cannot capture, so they write to static variables, which the tests clear
 * or overwrite before relying on them.
 */
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Plane.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;

using RenderItems = DeviceTest;

/// Runs `read` in place of its passes: an item's standard draw calls it once the item is active.
class ReadingInstance : public LODEffectInstance {
public:
    using LODEffectInstance::LODEffectInstance;
    // Whatever level is asked for, the instance answers with itself, so the standard draw arrives
    // at DrawOwnRounds below.
    const EffectInstance* InstanceForDraw(int) const override { return this; }
    // Returning true reports the drawing as done.
    bool DrawOwnRounds(ADrawContext& context) const override {
        read(context);
        return true;
    }
    // Must be set before the item is drawn with the standard method, since calling an empty
    // std::function throws.
    std::function<void(ADrawContext&)> read;
};

// A value too wide for its field is cut to the field's low bits instead of spilling into its
// neighbours: shader 0x12345 is kept as 0x2345, and 0x1F in four bits as 0xF.
TEST(ItemKey, FieldsKeepToTheirBitsAndOrderAsASignedNumber) {
    AItemKey key;
    key.ShaderID(0x12345);
    key.SetBits(40, 4, 0x1F);
    key.SetBits(0, 32, 0xFFFFFFFF);
    // A field of no width must change nothing; the full 32 bits read back below show that it did
    // not.
    key.SetBits(3, 0, 0);
    EXPECT_EQ(key.ShaderID(), 0x2345);
    // Reading six bits from bit 39 takes in one clear bit on either side of the four set ones:
    // 011110, or 0x1E.
    EXPECT_EQ(key.GetBits(39, 6), 0x1Eu);
    EXPECT_EQ(key.GetBits(0, 32), 0xFFFFFFFF);

    AItemKey transparent = key, first = key;
    transparent.IsTransparent(true);
    // Bit 63 is the sign, so this key is negative and sorts before an empty one. Compared as
    // unsigned numbers it would come last.
    first.SetBits(63, 1, 1);
    EXPECT_TRUE(key.LessThan(transparent));
    EXPECT_TRUE(first.LessThan(AItemKey()));

    // A field set again keeps only its new value.
    key.SetBits(40, 4, 0x5);
    // 0x5 in place of 0xF leaves 0101 between the two clear bits: 001010, or 0x0A. Merely or-ing
    // the new value in would still read 0x1E.
    EXPECT_EQ(key.GetBits(39, 6), 0x0Au);
    key.SetBits(0, 32, 0x10);
    EXPECT_EQ(key.GetBits(0, 32), 0x10u);
    transparent.IsTransparent(false);
    EXPECT_FALSE(transparent.IsTransparent());
    key.ShaderID(0x21);
    EXPECT_EQ(key.ShaderID(), 0x21);
}

TEST_F(RenderItems, ANewInstanceRemakesTheKeyAndItOrANewGeometryAsksForTheChannelsAgain) {
    const AutoPtr<RenderItem> item = new RenderItem;
    // The 7 marks the key: it survives validating the channels, and its disappearance later shows
    // that the key was made anew.
    item->SortKey().SetBits(0, 8, 7);
    item->ValidateMissingChannels();
    EXPECT_EQ(item->SortKey().GetBits(0, 8), 7u);

    item->EffectInst(new LODEffectInstance(*mDevice));
    EXPECT_EQ(item->SortKey().GetBits(0, 8), 0u);
    // The shader field holds the low 16 bits of the instance's address, so items that share an
    // instance get the same value there.
    EXPECT_EQ(item->SortKey().ShaderID(),
              static_cast<int>(reinterpret_cast<std::uintptr_t>(item->EffectInst()) & 0xFFFF));
    EXPECT_TRUE(item->NeedsMissingChannels());

    // Clears the request left by the new instance, so that the next check depends on the geometry
    // alone.
    item->ValidateMissingChannels();
    item->RenderGeometry(new SimpleMesh);
    EXPECT_TRUE(item->NeedsMissingChannels()) << "another geometry may lack other channels";

    item->Reset();
    EXPECT_EQ(item->SortKey().ShaderID(), 0) << "a reset item has no instance to sort by";
}

TEST_F(RenderItems, AttachedValuesSurviveACloneAndCanBeSetAgainAfterAReset) {
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(new SimpleMesh);
    item->TextureMatrix(new SharedMatrix);
    item->LocalShaderStageSet(new ShaderStageSet);
    // A method other than the standard one, so that the return to StdDraw after the reset can be
    // seen.
    item->DrawMethodCB(DrawManager::NullDraw);
    static const IRenderItem* drawnActive;
    constexpr DrawPassMethod kPass = [](ADrawContext& context, const EffectInstance&) {
        drawnActive = context.ActiveItem();
    };
    item->DrawPassCB(kPass);
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>(1);
    item->ClippingPlanes(planes);
    item->IgnoreDCClippingPlanes(true);
    item->IgnoreParentTransform(true);
    item->StyleID(5);
    item->SubMaterialID(7);
    item->SubRenderIndex(3);
    item->ObjectID(11);
    const auto marks = [](const RenderItem& i) {
        return std::tuple(i.ClippingPlanes(), i.IgnoreDCClippingPlanes(), i.IgnoreParentTransform(),
                          i.StyleID(), i.SubMaterialID(), i.SubRenderIndex(), i.ObjectID());
    };

    const AutoPtr<RenderItem> clone = item->Clone();
    EXPECT_EQ(marks(*clone), marks(*item));
    EXPECT_EQ(clone->DrawPassCB(), kPass);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    // The context has had no item made active, so the pass can find the clone there only if
    // DrawPass puts it there.
    clone->DrawPass(*context, *AutoPtr(new LODEffectInstance(*mDevice)));
    EXPECT_EQ(drawnActive, clone.Get()) << "the pass draws with its item active";
    // A null callback selects the standard pass rather than leaving the item without one.
    clone->DrawPassCB(nullptr);
    EXPECT_EQ(clone->DrawPassCB(), &DrawManager::StdDrawPass);
    EXPECT_EQ(clone->ObjectID(), item->ObjectID());
    EXPECT_EQ(clone->TextureMatrix(), item->TextureMatrix());
    EXPECT_EQ(clone->LocalShaderStageSet(), item->LocalShaderStageSet());

    item->Reset();
    EXPECT_EQ(item->TextureMatrix(), nullptr);
    EXPECT_EQ(item->RenderGeometry(), nullptr);
    EXPECT_EQ(item->WorldMatrix(), SharedMatrix::Identity());
    EXPECT_EQ(item->DrawMethodCB(), &DrawManager::StdDraw);
    EXPECT_EQ(item->DrawPassCB(), &DrawManager::StdDrawPass);
    // The reset puts back the defaults of the first five marks, but the sub-render index 3 and the
    // object ID 11 outlast it.
    EXPECT_EQ(marks(*item), std::tuple(nullptr, false, false, 0, RenderItem::NO_SUB_MATERIAL, 3, 11));

    const AutoPtr<SharedMatrix> another = new SharedMatrix;
    item->TextureMatrix(another);
    EXPECT_EQ(item->TextureMatrix(), another);
    item->TextureMatrix(nullptr);
    // One reference is left, the one held by this test, so the item gave up its own when its
    // texture matrix was set to null.
    EXPECT_EQ(another->RefCount(), 1);
}

TEST_F(RenderItems, TheirPlanesJoinOrReplaceTheContextsForTheDrawAlone) {
    // Each plane is known by its constant.
    static std::vector<double> inForce;
    // A constant of 0 stands for no plane set at all, which gives a null pointer rather than an
    // empty set.
    const auto planeSet = [](float constant) {
        AutoPtr<XPlaneSet<float>> planes = constant != 0 ? new XPlaneSet<float>(1) : nullptr;
        if (planes) {
            planes->Plane(0, {1, 0, 0, constant});
        }
        return planes;
    };
    const DrawMethod read = [](ADrawContext& drawing) {
        inForce.clear();
        // The context may have no planes in force, so the pointer is tested before the count on
        // each turn.
        for (int i = 0; drawing.ClippingPlanes() && i < drawing.ClippingPlanes()->Count(); ++i) {
            inForce.push_back(drawing.ClippingPlanes()->PlaneAsDouble(i).Equation().w);
        }
    };
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<RenderItem> item = new RenderItem;
    // The standard draw reads them where its instance would draw.
    const AutoPtr<ReadingInstance> instance = new ReadingInstance(*mDevice);
    instance->read = read;
    item->RenderGeometry(new SimpleMesh);
    item->EffectInst(instance);

    // Joined planes list the item's before the context's, as in {1, 2}. Ignoring the context
    // leaves the item's alone, or none where the item has none.
    const struct {
        float ofItem, ofContext;
        bool ignoreContext;
        std::vector<double> expected;
    } cases[] = {
        {1, 2, false, {1, 2}}, {1, 2, true, {1}}, {0, 2, false, {2}}, {0, 2, true, {}}, {1, 0, true, {1}}};
    for (const DrawMethod method : {read, &DrawManager::StdDraw}) {
        item->DrawMethodCB(method);
        for (const auto& [ofItem, ofContext, ignoreContext, expected] : cases) {
            const auto contextPlanes = planeSet(ofContext);
            context->ClippingPlanes(contextPlanes);
            item->ClippingPlanes(planeSet(ofItem));
            item->IgnoreDCClippingPlanes(ignoreContext);
            // No case expects -1, so a draw that never reaches `read` fails, even where the
            // expected list is empty.
            inForce = {-1};
            item->Draw(*context, true);
            EXPECT_EQ(inForce, expected)
                << (method == read ? "own method" : "standard draw") << ", planes " << ofItem << " and "
                << ofContext << (ignoreContext ? ", ignored" : "");
            // The draw must leave the context with the same set it had before, not with the joined
            // one, or the next item would inherit these planes.
            EXPECT_EQ(context->ClippingPlanes(), contextPlanes);
        }
    }
}

// Each draw adds one letter: 'o' for the overriding method, 'i' for the item's own and 's' for the
// standard draw.
TEST_F(RenderItems, DrawTheContextsOverridingMethodInPlaceOfTheirOwn) {
    static std::vector<char> drawn;
    const DrawMethod own = [](ADrawContext&) { drawn.push_back('i'); };
    const DrawMethod overriding = [](ADrawContext&) { drawn.push_back('o'); };
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<RenderItem> item = new RenderItem;
    // The standard draw shows itself through its instance.
    const AutoPtr<ReadingInstance> instance = new ReadingInstance(*mDevice);
    instance->read = [](ADrawContext&) { drawn.push_back('s'); };
    item->RenderGeometry(new SimpleMesh);
    item->EffectInst(instance);

    for (const DrawMethod method : {own, &DrawManager::StdDraw}) {
        drawn.clear();
        item->DrawMethodCB(method);
        context->OverrideDrawMethod(overriding);
        item->Draw(*context, true);
        EXPECT_EQ(context->ActiveDrawMethod(), overriding);
        // Null lifts the override, after which the item's method takes effect again.
        context->OverrideDrawMethod(nullptr);
        item->Draw(*context, true);
        EXPECT_EQ(context->ActiveDrawMethod(), method);
        // Without making it active, the draw takes the method that the caller set.
        context->ActiveDrawMethod(overriding);
        item->Draw(*context, false);
        // One letter per draw, in order: the override, then the item's method, then the method set
        // by the caller. For the standard method that reads o, s, o.
        EXPECT_EQ(drawn, (std::vector<char>{'o', method == own ? 'i' : 's', 'o'}));
    }
}

// After the draw the effect has no pass active, so that the next draw starts from its first.
TEST_F(RenderItems, AStandardDrawEndsTheEffectsPasses) {
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->ViewMatrix(nullptr);
    context->ProjMatrix(nullptr);
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(new SimpleMesh);
    // This needs an effect whose passes are really run; a ReadingInstance would draw in their
    // place.
    item->EffectInst(NewSolid(mDevice));
    item->Draw(*context, true);
    const IRenderEffect* effect = item->EffectInst()->Effect(*mDevice);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetActivePass(*context), IRenderEffect::NO_PASS);
}

// The base item's own geometry and world are never set here, so the context can receive these two
// only if the draw asks the virtual getters instead of reading the item's stored values.
TEST_F(RenderItems, OfASubclassDrawWhatItsOwnGettersAnswer) {
    struct Overriding : RenderItem {
        IRenderGeom* RenderGeometry() const override { return geometry; }
        SharedMatrix* WorldMatrix() const override { return world; }
        AutoPtr<IRenderGeom> geometry = new SimpleMesh;
        AutoPtr<SharedMatrix> world = new SharedMatrix;
    };
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<Overriding> item = new Overriding;
    item->Draw(*context, true);
    EXPECT_EQ(context->ActiveGeometry(), item->geometry);
    EXPECT_EQ(context->WorldMatrix(), item->world);

    // One without a world is drawn where the world's origin is.
    item->world = nullptr;
    item->Draw(*context, true);
    EXPECT_EQ(context->WorldMatrix(), SharedMatrix::Identity());
}

} // namespace
} // namespace Vyr::Test
