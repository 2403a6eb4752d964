/*
 * Checks what an ADrawContext answers about the item, matrices, clipping planes, target and
 * viewport it works with, on a device whose messages the tests read back. Tests on the DrawContext
 * fixture cover plain state: which choice wins, what is forgotten, what is refused, what a clone
 * takes along. ViewVolume adds a camera and a viewport, and compares planes, pixels and rays with
 * what glm computes in double precision. Many answers derive from several inputs, so a test often
 * reads one, changes an input and reads again, which makes the order of its lines matter.
 */
#include "draw/GlmMatrices.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"

#include <glm/ext/matrix_projection.hpp>

#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using glm::dvec3;
using testing::ElementsAre;

// The fixture shares its name with the header, but the class under test is ADrawContext.
// GoogleTest builds a new fixture for each test, so a property that one test leaves changed does
// not reach the next.
class DrawContext : public DeviceTest {
protected:
    // Each item gets a geometry and an effect instance of its own, so comparing pointers is enough
    // to tell whose geometry or effect the context answers with.
    AutoPtr<RenderItem> MakeItem() {
        AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(new SimpleMesh);
        item->EffectInst(new LODEffectInstance(*mDevice));
        return item;
    }

    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

// Three layers answer here: an override beats a direct choice, and a direct choice beats what the
// active item brings. The test sets them against each other with three items that share nothing.
TEST_F(DrawContext, DirectChoicesLastUntilTheNextItemAndOverridesUntilCleared) {
    const AutoPtr<RenderItem> first = MakeItem(), second = MakeItem(), spare = MakeItem();
    EXPECT_EQ(mContext->ActiveEffectInstance(), nullptr);
    EXPECT_EQ(mContext->ActiveDrawMethod(), nullptr);

    mContext->ActiveItem(first);
    // The direct choices come after ActiveItem, because making an item active drops those made
    // before it.
    mContext->ActiveGeometry(spare->RenderGeometry());
    mContext->ActiveEffectInstance(spare->EffectInst());
    EXPECT_EQ(mContext->ActiveGeometry(), spare->RenderGeometry());
    EXPECT_EQ(mContext->ActiveEffectInstance(), spare->EffectInst());
    mContext->ResetActiveGeometry();
    EXPECT_EQ(mContext->ActiveGeometry(), first->RenderGeometry()) << "the item's again";

    mContext->OverrideEffectInstance(first->EffectInst());
    mContext->OverrideDrawMethod(DrawManager::NullDraw);
    // The new item ends the direct choice of the spare's effect but not the overrides, so the
    // geometry is the second item's while effect and draw method remain the overridden ones.
    mContext->ActiveItem(second);
    EXPECT_EQ(mContext->ActiveGeometry(), second->RenderGeometry());
    EXPECT_EQ(mContext->ActiveEffectInstance(), first->EffectInst());
    EXPECT_EQ(mContext->ActiveDrawMethod(), &DrawManager::NullDraw);

    mContext->OverrideEffectInstance(nullptr);
    mContext->OverrideDrawMethod(nullptr);
    EXPECT_EQ(mContext->ActiveEffectInstance(), second->EffectInst());
    EXPECT_EQ(mContext->ActiveDrawMethod(), &DrawManager::StdDraw);
    // The line before has just read the item's own StdDraw. An override set now must still win, so
    // an answer kept from that read may not hide it.
    mContext->OverrideDrawMethod(DrawManager::NullDraw);
    EXPECT_EQ(mContext->ActiveDrawMethod(), &DrawManager::NullDraw) << "set after the item's was read";
    mContext->OverrideDrawMethod(nullptr);

    mContext->ResetActiveItem();
    EXPECT_EQ(mContext->ActiveGeometry(), nullptr);
    // The one reference left is the local AutoPtr: after the reset the context holds on to neither
    // the item nor a share in it.
    EXPECT_EQ(second->RefCount(), 1);
}

// Whether colours come packed in one word each: the active geometry's format says, and without one the host.
TEST_F(DrawContext, VertexColoursArePackedAsTheActiveGeometrySays) {
    const std::pair<EVertexFormat, bool> cases[] = {
        {EVertexFormat::Position | EVertexFormat::PackedColor, true},
        {EVertexFormat::Position | EVertexFormat::FloatColor, false},
        {EVertexFormat::Position, false}};
    // Both host settings run against all the formats, so an answer that merely repeated the host's
    // value would fail in one of the two rounds. With true, for example, FloatColor and the format
    // without colour must still give false.
    for (const bool told : {false, true}) {
        mContext->VertexColorDWORD(told);
        // The reset comes first because the host's setting is the answer just while no geometry is
        // active.
        mContext->ResetActiveGeometry();
        EXPECT_EQ(mContext->VertexColorDWORD(), told);
        for (const auto& [bits, packed] : cases) {
            AVertexFormat* const format = AcquireFormat(mDevice, bits);
            const std::vector<float> words(format->Stride(), 0.0f);
            const AutoPtr<SimpleMesh> mesh = new SimpleMesh(
                EPrimitiveType::PointList,
                mDevice->GetBufferCache().Acquire(format, 1, 0, words.data(), {}, {}, EBufferState::System));
            mContext->ActiveGeometry(mesh);
            EXPECT_EQ(mContext->VertexColorDWORD(), packed) << format->Stride();
            mContext->ResetActiveGeometry();
        }
    }
}

// A host's context may invalidate everything at once, or one value, without a word; another mask is warned
// of.
TEST_F(DrawContext, AHostsContextInvalidatesEverythingOrOneValue) {
    // The using declarations make these members public in the derived struct, so the test can call
    // them from outside the way a host's subclass would from within.
    struct HostContext : ADrawContext {
        using ADrawContext::ADrawContext;
        using ADrawContext::Bit;
        using ADrawContext::ECached;
        using ADrawContext::Invalidate;
    };
    using enum HostContext::ECached;
    const AutoPtr<HostContext> context = new HostContext(mDevice);
    // As a mask, -1 has all bits set and 1 has a single one, and both pass in silence. The 6 below
    // is binary 110, two bits at once, which is neither everything nor one value.
    context->Invalidate(-1);
    context->Invalidate(1);
    EXPECT_THAT(Messages(), testing::IsEmpty());
    context->Invalidate(6);
    EXPECT_THAT(Messages(), ElementsAre("unimplemented drawContext invalidate!"));

    // The view's own value makes what derives from it afresh from a matrix written in place; the others are
    // forgotten: the world goes back to the item's, and the view locale and the projection are unset.
    const glm::dmat4 moved = glm::translate(glm::dmat4(1), {1, 2, 3});
    // The context works from these shared matrices, so the test can change their contents behind
    // its back. Nothing but Invalidate then tells it that a derived value is out of date.
    const AutoPtr<SharedMatrix> world = Shared(glm::dmat4(1)), view = Shared(glm::dmat4(1)),
                                projection = Shared(glm::dmat4(1));
    // Each row names the value to invalidate, the matrix written in place, the getter that depends
    // on it, and the matrix and messages expected afterwards. The View row expects the inverse of
    // the shift by (1, 2, 3), a shift by (-1, -2, -3); the others expect the identity, although a
    // shifted matrix was written.
    const struct {
        HostContext::ECached value;
        SharedMatrix* written;
        SharedMatrix* (ADrawContext::*derived)() const;
        glm::dmat4 expected;
        std::vector<std::string> messages;
    } cases[] = {
        {World, world, &ADrawContext::WorldViewProjMatrix, glm::dmat4(1), {}},
        {View, view, &ADrawContext::ViewInverse, glm::inverse(moved), {}},
        {ViewLocale, view, &ADrawContext::ViewLocaleMatrix, glm::dmat4(1), {"get view matrix without set"}},
        {Proj, projection, &ADrawContext::ProjMatrix, glm::dmat4(1), {"get projection matrix without set"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        context->WorldMatrix(world);
        context->ViewMatrix(view);
        context->ProjMatrix(projection);
        // This read comes before the write so that a value derived from the identity already
        // exists. Without it the getter might be computing for the first time below, and a missing
        // invalidation would go unnoticed.
        ASSERT_TRUE(SameMatrix(*((*context).*c.derived)(), glm::dmat4(1)));
        c.written->Set(ADevMatrix(FromGlm(moved)));
        context->Invalidate(HostContext::Bit(c.value));
        EXPECT_TRUE(SameMatrix(*((*context).*c.derived)(), c.expected));
        // Reading the messages also takes them away: the warning about mask 6 was read above and
        // does not turn up again in the first row, which expects none.
        EXPECT_EQ(Messages(), c.messages);
        // The rows share the three matrices. Were the view left shifted by its own row, the
        // ViewLocale row would fail its first check, which wants the identity.
        c.written->Set(ADevMatrix::Identity());
    }

    // A view given in double precision is forgotten with the rest of it.
    Objects::GridLocaleStrategy strategy;
    context->ViewMatrix(FromGlm(moved), &strategy);
    context->ProjMatrix(FromGlm(glm::dmat4(1)));
    context->Invalidate(HostContext::Bit(ViewLocale));
    EXPECT_TRUE(SameMatrix(*context->ViewLocaleMatrix(), glm::dmat4(1)));
    ADevMatrix inLocale;
    context->ViewLocaleProjMatrix(inLocale, nullptr);
    EXPECT_TRUE(SameMatrix(inLocale, glm::dmat4(1)));
    // One message for each of the two reads. Had the double precision view survived, inLocale
    // would carry its shift by (1, 2, 3) instead of being the identity.
    EXPECT_THAT(Messages(), ElementsAre("get view matrix without set", "get view matrix without set"));
}

// A context guards what it shares only on a device that cannot draw from several threads.
TEST_F(DrawContext, IsThreadSafeOnlyOnADeviceOfOneThread) {
    EXPECT_TRUE(mContext->ThreadSafe());
    DiagnosticSetup threaded;
    threaded.caps.multiThreading = true;
    // The AutoPtr around each new context is a temporary that releases it at the end of the
    // statement. The last case shows that a context without a device answers false as well.
    EXPECT_FALSE(AutoPtr(new ADrawContext(CreateDiagDevice(threaded)))->ThreadSafe());
    EXPECT_FALSE(AutoPtr(new ADrawContext(nullptr))->ThreadSafe());
}

// The host may move a context to another device, and give it a scheme and frame callbacks of its own.
TEST_F(DrawContext, TheDeviceTheSchemeAndTheFrameCallbacksAreTheHosts) {
    AVirtualDevice* other = CreateDiagDevice();
    mContext->VirtualDevice(other);
    EXPECT_EQ(&mContext->VirtualDevice(), other);
    // VirtualDevice() returns a reference and so cannot express that there is none. After a null
    // device has been set, HasVirtualDevice() is the question to ask.
    mContext->VirtualDevice(nullptr);
    EXPECT_FALSE(mContext->HasVirtualDevice());
    mContext->VirtualDevice(mDevice);
    EXPECT_EQ(mContext->FrameStamp(), Sys::FrameStamp());

    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    mContext->GlobalGraphicScheme(scheme);
    EXPECT_EQ(mContext->GlobalGraphicScheme(), scheme.Get());
    EXPECT_EQ(mContext->LocalGraphicScheme(), nullptr);
    // Two references: the local AutoPtr and the context. The line before shows that a global
    // scheme does not also become the local one.
    EXPECT_EQ(scheme->RefCount(), 2);

    int ends = 0;
    // The lambda captures nothing; the counter travels as the user pointer given to Add and comes
    // back as the first argument. It must outlive the frame that is ended below.
    mContext->EndFrameCB().Add([](void* count, ADrawContext&, void*) { ++*static_cast<int*>(count); }, &ends);
    mContext->BeginFrame(nullptr);
    mContext->EndFrame(nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(ADrawContext::EffectsCanSetUAVs());
    // Comparing addresses shows that the static getter refers to one lasting object, not to a new
    // one for each call.
    EXPECT_EQ(&ADrawContext::EffectsCanSetUAVs(), &ADrawContext::EffectsCanSetUAVs());
}

// A value out of range is dropped whole, neither clamped nor taken in part, and the one before it
// stays.
TEST_F(DrawContext, PropertiesOutOfRangeAreIgnored) {
    // Colour may exceed 1, as the 2 here does, but alpha may not: the 1.5 on the next line is
    // refused. The vectors in the loop each have one negative component, and their valid ones must
    // not get through either.
    mContext->ExtraColorAndAlpha({2, 0, 0, 0.5f});
    mContext->ExtraColorAndAlpha({1, 1, 1, 1.5f});
    for (const vec4<float>& refused : {vec4<float>(-1, 1, 1, 1), vec4<float>(1, -1, 1, 1),
                                       vec4<float>(1, 1, -1, 1), vec4<float>(1, 1, 1, -0.5f)}) {
        mContext->ExtraColorAndAlpha(refused);
    }
    EXPECT_EQ(mContext->ExtraColorAndAlpha(), vec4<float>(2, 0, 0, 0.5f));
    mContext->AlphaTestReference(1.1f);
    EXPECT_EQ(mContext->AlphaTestReference(), 0);
    // The upper bound itself is accepted. That leaves 1 as the value which the refused -0.1 must
    // not replace.
    mContext->AlphaTestReference(1);
    mContext->AlphaTestReference(-0.1f);
    EXPECT_EQ(mContext->AlphaTestReference(), 1);

    // By default a device draws levels up to 8 at 1, and finer ones at 4.
    mContext->ActiveGeomLOD(8);
    EXPECT_EQ(mContext->ActiveGeomLODForDevice(), 1);
    mContext->ActiveGeomLOD(9);
    // A null callback brings the default rule back rather than leaving no rule, so level 9 is
    // drawn at 4.
    mContext->LODforDeviceCB(nullptr);
    EXPECT_EQ(mContext->ActiveGeomLODForDevice(), 4);
    // What a callback returns is not passed on unchecked: the -2 is raised to 0.
    mContext->LODforDeviceCB([](float) { return -2.0f; });
    EXPECT_EQ(mContext->ActiveGeomLODForDevice(), 0);
}

// Sets one property of each kind on the original, clones it once, then checks what the clone
// shares, what it has as a copy of its own and what it lacks.
TEST_F(DrawContext, ACopyHasItsOwnSchemeAndNoCallbacks) {
    int frames = 0;
    mContext->BeginFrameCB().Add([](void* count, ADrawContext&, void*) { ++*static_cast<int*>(count); },
                                 &frames);
    mContext->ActiveGraphicScheme().OITMode(EOITMode::LinkedList);
    mContext->LineWeight(3);
    mContext->IsTraversing(true);
    int host = 0;
    ASSERT_TRUE(mContext->AddAttachment(Intern(L"host"), &host));
    const AutoPtr<RenderItem> item = MakeItem();
    mContext->ActiveItem(item);
    // This has to follow ActiveItem, which would otherwise drop the direct draw method before the
    // clone is made.
    mContext->ActiveDrawMethod(DrawManager::NullDraw);

    const AutoPtr<RenderItem> other = MakeItem();
    mContext->OverrideEffectInstance(other->EffectInst());
    const AutoPtr<TextureInstance> depth = new TextureInstance, thickness = new TextureInstance;
    mContext->DepthTexture(depth);
    mContext->ThicknessMap(thickness);
    const vec3<float> camera(1, 2, 3);
    mContext->CameraPosition(&camera);

    const AutoPtr<ADrawContext> copy = mContext->Clone();
    ASSERT_NE(copy->CameraPosition(), nullptr);
    EXPECT_EQ(*copy->CameraPosition(), camera);
    EXPECT_EQ(std::pair(copy->DepthTexture(), copy->ThicknessMap()), std::pair(depth.Get(), thickness.Get()));
    EXPECT_EQ(copy->OverrideEffectInstance(), other->EffectInst());
    EXPECT_EQ(copy->ActiveDrawMethod(), &DrawManager::NullDraw);
    EXPECT_EQ(copy->ActiveGeometry(), item->RenderGeometry());
    EXPECT_EQ(copy->ActiveEffectInstance(), other->EffectInst());
    // The attachment's pointer is copied, not what it points to, so both contexts reach the same
    // host variable.
    EXPECT_EQ(copy->GetAttachmentData(Intern(L"host")), &host);
    // Both contexts begin a frame but the counter stands at 1: the original's callback ran and the
    // clone has none.
    mContext->BeginFrame(nullptr);
    copy->BeginFrame(nullptr);
    EXPECT_EQ(frames, 1);
    EXPECT_NE(&copy->ActiveGraphicScheme(), &mContext->ActiveGraphicScheme());
    EXPECT_EQ(copy->ActiveGraphicScheme().OITMode(), EOITMode::LinkedList);
    EXPECT_EQ(copy->LineWeight(), 3);
    EXPECT_FALSE(copy->IsTraversing());
    // The overriding draw method needs a second clone. Set before the first one, it would have
    // hidden the direct NullDraw that is checked above.
    mContext->OverrideDrawMethod(DrawManager::StdDraw);
    EXPECT_EQ(AutoPtr(mContext->Clone())->OverrideDrawMethod(), &DrawManager::StdDraw);
    mContext->OverrideDrawMethod(nullptr);
    mContext->OverrideEffectInstance(nullptr);
}

TEST_F(DrawContext, ClippingPlanesFollowTheWorldLocaleWithoutLosingPrecision) {
    const AutoPtr<XPlaneSet<double>> planes = new XPlaneSet<double>;
    // The plane lies at x = 1e9 + 0.25. Near 1e9 neighbouring floats are 64 apart, so the quarter
    // would be lost if the plane were converted before it is moved. Moved by the locale's 1e9 in
    // double precision, its last term is -1e9 - 0.25 + 1e9 = -0.25, which a float holds exactly.
    planes->Add({1, 0, 0, -1e9 - 0.25});
    mContext->ClippingPlanes(planes);
    EXPECT_EQ(mContext->ClippingPlanesDouble(), planes);

    ALocale locale({1e9, 0, 0});
    mContext->WorldLocale(&locale);
    const AutoPtr<XPlaneSet<float>> local = mContext->ClippingPlanesInWorldLocale();
    EXPECT_EQ(local->Plane(0), XPlane<float>(1, 0, 0, -0.25f));
    // With nothing changed in between, a second call answers with the same set object instead of
    // building another.
    EXPECT_EQ(mContext->ClippingPlanesInWorldLocale(), local);

    // A set that somebody still holds is not filled again.
    mContext->ClippingPlanes(new XPlaneSet<double>(1));
    EXPECT_EQ(mContext->ClippingPlanesInWorldLocale()->Plane(0), XPlane<float>());
    EXPECT_EQ(local->Plane(0), XPlane<float>(1, 0, 0, -0.25f));

    // With no world locale there is nothing to move the planes by, and the answer is the single
    // precision set itself.
    mContext->WorldLocale(nullptr);
    EXPECT_EQ(mContext->ClippingPlanesInWorldLocale(), mContext->ClippingPlanesSingle());
    // A set in single precision is answered as it is, and converted for the other.
    const AutoPtr<XPlaneSet<float>> single = new XPlaneSet<float>;
    single->Add({0, 1, 0, 2});
    mContext->ClippingPlanes(single);
    EXPECT_EQ(mContext->ClippingPlanesSingle(), single);
    EXPECT_EQ(mContext->ClippingPlanesDouble()->Plane(0), XPlane<double>(0, 1, 0, 2));
    mContext->ClippingPlanes(nullptr);
    EXPECT_EQ(mContext->ClippingPlanesInWorldLocale(), nullptr);
}

// Without a device there is no clip space to take the planes from: they stay as they were made.
TEST_F(DrawContext, AContextWithoutADeviceLeavesItsViewPlanesAlone) {
    const AutoPtr<ADrawContext> lone = new ADrawContext(nullptr);
    for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
        EXPECT_EQ(lone->ViewPlanes()->Plane(plane), XPlane<float>()) << plane;
    }
}

TEST_F(DrawContext, TheViewportIsCutToTheTargetAndItsAbsenceReported) {
    EXPECT_EQ(mContext->ViewportSize(), vec2<int>());
    EXPECT_EQ(mContext->TargetSize(), vec2<int>());
    EXPECT_EQ(mContext->WidthToScreen(1), 0);
    EXPECT_EQ(AutoPtr<ADrawContext>(new ADrawContext(nullptr))->ViewportOrigin(), vec2<int>());
    // Five calls make five messages, but not one each: WidthToScreen first finds no viewport and
    // then a size of 0, while ViewportOrigin on the context without a device gives the last. All
    // of them still return zeros.
    EXPECT_THAT(Messages(), ElementsAre("no viewport", "no target", "no viewport", "bad target size = 0",
                                        "no virtual device"));

    ATarget* target = AcquireTarget(mDevice, 64, 48, EFORMAT_R8G8B8A8_UNORM);
    mDevice->SetTargets(1, &target, nullptr);
    // Cut to the 64 by 48 target, x runs from 0 to 64 and y from 8.9 to 40. The top is rounded
    // down to 8, so the height is 40 - 8 = 32.
    const _Box2 viewport(-10, 8.9f, 100, 40);
    mDevice->SetViewport(&viewport);
    EXPECT_EQ(mContext->ViewportOrigin(), vec2<int>(0, 8));
    EXPECT_EQ(mContext->ViewportSize(), vec2<int>(64, 32));
    EXPECT_EQ(mContext->TargetSize(), vec2<int>(64, 48));
}

/// A perspective camera and a viewport away from the target's corner, on a device whose own clip depth starts
/// at -w.
class ViewVolume : public DeviceTest {
protected:
    // The members' own initialisers run after the base constructor and before this body, so
    // mContext finds a device and the matrices are ready. The projection's depth runs from 0 to 1,
    // unlike the device's. A near plane taken at -w would lie 1.1 units ahead of the eye instead
    // of 2.
    ViewVolume() : DeviceTest(DiagnosticSetup{.caps = {.clipDepthZeroToOne = false}}) {
        mDevice->SetViewport(&kViewport);
        mContext->ViewMatrix(Shared(kView));
        mContext->ProjMatrix(Shared(kProjection));
    }

    /// Pixels from the top left of the target, and depth; not a number behind the eye.
    dvec3 ToWindow(const dvec3& point) const {
        // The negative height turns y over: the window starts at the bottom edge, 150, and clip y
        // = 1 lands at 150 - 100 = 50, the top.
        const dvec3 window = glm::projectZO(point, kView, kProjection, glm::dvec4(1000, 150, 200, -100));
        // In this left-handed view z grows ahead of the eye. Dividing by a negative w would mirror
        // a point from behind into the window; as not a number it fails the depth comparisons and
        // counts as outside.
        return (kView * glm::dvec4(point, 1)).z > 0 ? window : dvec3(NAN);
    }

    /// Compares the view planes with "lands in this rectangle" over a cloud of points.
    void ExpectPlanesBound(const _Box2& rectangle) {
        // The engine starts from its default seed on each call, so a failure can be repeated with
        // the same points.
        std::mt19937 random;
        std::uniform_real_distribution<double> coordinate(-8, 8);
        int insideCount = 0;
        for (int i = 0; i < 1500; ++i) {
            const dvec3 point(coordinate(random), coordinate(random), coordinate(random));
            const dvec3 window = ToWindow(point);
            const bool expected =
                rectangle.Contains(vec2<float>(window.x, window.y)) && window.z >= 0 && window.z <= 1;
            // The planes face inwards: a point is in the volume when its signed distance is at
            // least zero for all of them.
            bool inside = true;
            for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
                inside &= mContext->ViewPlanes()->Plane(plane).SignedDistance(
                              vec3<float>(point.x, point.y, point.z)) >= 0;
            }
            ASSERT_EQ(inside, expected);
            insideCount += inside;
        }
        // If the whole cloud missed the volume, planes that reject everything would pass the loop
        // above. Some points must therefore have been inside.
        EXPECT_GT(insideCount, 10);
        // SignedDistance is a true distance just as long as the normals have length 1, and the
        // loop above would not notice a scaled plane.
        for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
            EXPECT_NEAR(Length(mContext->ViewPlanes()->Plane(plane).PlaneNormal()), 1, 1e-5) << plane;
        }
    }

    // The viewport is 200 by 100 pixels, which matches the projection's aspect of 2. The eye is
    // about 6.4 units from the origin, so the origin lies between the near plane at 2 and the far
    // one at 11.
    const _Box2 kViewport{1000, 50, 1200, 150};
    const glm::dmat4 kView = glm::lookAtLH(dvec3(1, 2, -6), dvec3(0), dvec3(0, 1, 0));
    const glm::dmat4 kProjection = glm::perspectiveLH_ZO(0.9, 2.0, 2.0, 11.0);
    AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

TEST_F(ViewVolume, PlanesBoundTheViewportOrTheScissorRectangle) {
    ExpectPlanesBound(kViewport);
    const Box3 box(-1, -2, -3, 3, 2, 1);
    for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
        const XPlane<float>& equation = mContext->ViewPlanes()->Plane(plane);
        for (int corner = 0; corner < 8; ++corner) {
            // For each plane the context names the box corner that lies farthest on its inner
            // side. If even that corner is outside, the whole box is, so one distance per plane
            // can cull a box. The index must follow the box's own corner numbering.
            EXPECT_GE(equation.SignedDistance(box[mContext->ViewPlaneFarthestCorners()[plane]]),
                      equation.SignedDistance(box[corner]));
        }
    }

    StateSetter states(mDevice);
    states.ScissorEnable(true);
    states.CommitNewStates();
    const _Box2 scissor(1020, 0, 1130, 120);
    mDevice->SetScissorRect(&scissor);
    // The scissor rectangle was changed on the device, not on the context. Giving it the view
    // again makes the planes derive anew; the ones read above could otherwise still be answered.
    mContext->ViewMatrix(Shared(kView));
    // What remains is the overlap of scissor and viewport: left, right and bottom come from the
    // scissor, but the top stays at 50, since the scissor's 0 lies above the viewport.
    ExpectPlanesBound({1020, 50, 1130, 120});
}

TEST_F(ViewVolume, TheFrustumBoxHoldsItsEightCorners) {
    SBox3 expected;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the counter choose the side in x, y and z: corner 5, binary 101, is
        // (1, 0, 1). The window is the unit square, so 0 and 1 are its edges, and depth 0 and 1
        // are the near and far planes.
        const dvec3 point = glm::unProjectZO(dvec3(corner & 1, corner >> 1 & 1, corner >> 2), kView,
                                             kProjection, glm::dvec4(0, 0, 1, 1));
        expected.Extend(vec3<double>(point.x, point.y, point.z));
    }
    EXPECT_THAT(mContext->FrustumBox().min, IsVector(expected.min));
    EXPECT_THAT(mContext->FrustumBox().max, IsVector(expected.max));

    // A zero matrix has no inverse to bring the corners back to the world with. The failure is
    // reported as a message, and the box returned is not looked at.
    mContext->ProjMatrix(Shared(glm::dmat4(0)));
    mContext->FrustumBox();
    EXPECT_THAT(Messages(), ElementsAre("FrustumBox failed"));
}

TEST_F(ViewVolume, PixelsAndRaysAgreeWithGlm) {
    using Utilities::TransformHelper;
    // All four points lie ahead of the eye, as they must: ToWindow gives no number for others, and
    // there would be nothing to compare.
    for (const vec3<float>& point :
         {vec3<float>(0), vec3<float>(2, -1, 1), vec3<float>(0, 9, 0), vec3<float>(-12, 0, 2)}) {
        const dvec3 window = ToWindow({point.x, point.y, point.z});
        vec2<float> pixel;
        EXPECT_EQ(mContext->WorldPointToScreenPoint(point, pixel),
                  kViewport.Contains(vec2<float>(window.x, window.y)));
        // The context gives no depth here, so window.z is put on both sides and just the pixel is
        // compared. It is compared for points off the viewport too: the pixel is written even when
        // the result is false.
        EXPECT_THAT(vec3<float>(pixel, window.z), IsVector(window));
        EXPECT_THAT(vec3<float>(TransformHelper::WorldToTarget(*mContext, point), window.z),
                    IsVector(window));
    }

    vec3<float> origin, direction;
    mContext->ScreenPointToWorldRay(origin, direction, 1030, 140);
    // A point five units along the ray must fall on the same pixel as its origin, which itself
    // lies on the near plane at depth 0. The direction's length rides along as the third component
    // below and must be 1.
    const vec3<float> further = origin + direction * 5.0f;
    EXPECT_THAT(ToWindow({origin.x, origin.y, origin.z}), IsVector(dvec3(1030, 140, 0)));
    EXPECT_THAT(dvec3(glm::dvec2(ToWindow({further.x, further.y, further.z})), Length(direction)),
                IsVector(dvec3(1030, 140, 1)));
    EXPECT_THAT(TransformHelper::TargetToWorld(*mContext, {1030, 140, 0}), IsVector(origin));
}

TEST_F(ViewVolume, TheNearAndFarPlanesKeepWhatLiesOnThemAndTheViewportEndsBeforeItsEdge) {
    mContext->ProjMatrix(Shared(glm::orthoLH_ZO(-4.0, 4.0, -1.0, 1.0, 1.0, 9.0)));
    // Seen from afar and askew, points on the near and far planes round as far off them as the planes do.
    int culled = 0;
    // The eye's direction is nearly of unit length, so it stands about this far from the origin.
    // It looks at (1, 2, 3) from 17 places.
    for (double away = 0; away < 2e5; away += 12345.67) {
        const dvec3 eye(0.6 * away, -0.3 * away, -0.74 * away),
            direction = glm::normalize(-eye + dvec3(1, 2, 3));
        const glm::dmat4 view = glm::lookAtLH(eye, eye + direction, dvec3(0, 1, 0));
        mContext->ViewMatrix(Shared(view));
        const glm::dmat4 toWorld = glm::inverse(view);
        for (const double depth : {1.0, 9.0}) {
            // All three offsets are well within the 4 by 1 half extents of the projection, so the
            // side planes have no cause to cull them and a negative distance points to the near or
            // far plane.
            for (const glm::dvec2 across : {glm::dvec2(0), glm::dvec2(3.3, -0.7), glm::dvec2(-1.9, 0.45)}) {
                const glm::dvec4 onPlane = toWorld * glm::dvec4(across, depth, 1);
                // The largest coordinates reach about 146000, where neighbouring floats are 1/64
                // apart. Rounding alone can put a point that belongs on the plane just beyond it,
                // so the planes need some slack to keep it.
                const vec3<float> point(onPlane.x, onPlane.y, onPlane.z);
                for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
                    culled += mContext->ViewPlanes()->Plane(plane).SignedDistance(point) < 0;
                }
            }
        }
    }
    EXPECT_EQ(culled, 0);
    // Without a view matrix the points below count as already seen from the eye, so (-4, 0, 5)
    // lies on the left edge of the projection at half height: pixel (1000, 100).
    mContext->ViewMatrix(nullptr);
    // The left and top edges are in the viewport, the right and bottom ones past it.
    const std::tuple<vec3<float>, bool, vec2<float>> cases[] = {{{-4, 0, 5}, true, {1000, 100}},
                                                                {{4, 0, 5}, false, {1200, 100}},
                                                                {{0, 1, 5}, true, {1100, 50}},
                                                                {{0, -1, 5}, false, {1100, 150}}};
    for (const auto& [point, inside, expected] : cases) {
        vec2<float> pixel;
        EXPECT_EQ(mContext->WorldPointToScreenPoint(point, pixel), inside) << point.x << ", " << point.y;
        EXPECT_EQ(pixel, expected) << point.x << ", " << point.y;
    }
}

TEST_F(ViewVolume, AWidthIsMeasuredAlongTheAxisThatShowsItSmallerInClipSpace) {
    mContext->ViewMatrix(nullptr);
    mContext->ProjMatrix(Shared(glm::orthoLH_ZO(-4.0, 4.0, -1.0, 1.0, 0.0, 1.0)));
    // Two units are 2/8 of the projection's width but 2/2 of its height. The x axis shows them
    // smaller, so the result is a quarter of 200 pixels, 50.
    EXPECT_FLOAT_EQ(mContext->WidthToScreen(2), 200 * 2 / 8.0f);
    // Under a perspective, as wide as it shows at the world's origin, five units ahead; here vertically.
    mContext->ViewMatrix(Shared(glm::translate(glm::dmat4(1), {0, 0, 5})));
    // An aspect of 0.5 makes the x scale twice the y scale, so this time y decides. One unit, five
    // ahead, covers about 18.3 of the viewport's 100 pixels in height.
    mContext->ProjMatrix(Shared(glm::perspectiveLH_ZO(1.0, 0.5, 1.0, 10.0)));
    EXPECT_NEAR(mContext->WidthToScreen(1), 0.5f * mContext->ViewportSize().y / std::tan(0.5f) / 5, 1e-3f);

    // A viewport without width maps nothing, and says so.
    const _Box2 line(1000, 50, 1000, 150);
    mDevice->SetViewport(&line);
    // The sevens here and below make it visible that the outputs are overwritten with zeros on
    // failure and not just left alone.
    vec2<float> pixel(7, 7);
    EXPECT_FALSE(mContext->WorldPointToScreenPoint({0, 0, 0.5f}, pixel));
    EXPECT_EQ(pixel, vec2<float>(0, 0));
    vec3<float> origin(7), direction(7);
    mContext->ScreenPointToWorldRay(origin, direction, 1000, 60);
    EXPECT_EQ(std::pair(origin, direction), std::pair(vec3<float>(0), vec3<float>(0)));
    EXPECT_EQ(mContext->WidthToScreen(2), 0);
    // One message for each of the three calls that need a width: point to pixel, pixel to ray, and
    // WidthToScreen.
    EXPECT_THAT(Messages(), ElementsAre("bad target size = 0", "bad target size = 0", "bad target size = 0"));
}

// A scissor rectangle that holds the whole viewport cuts nothing off; one that holds a part of it, the rest.
TEST_F(ViewVolume, AScissorRectangleCutsOffWhatItLeavesOut) {
    // The planes are copied by value before the scissor test is switched on, so deriving them
    // again later cannot change what they are compared with.
    std::vector<XPlane<float>> unscissored;
    for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
        unscissored.push_back(mContext->ViewPlanes()->Plane(plane));
    }
    StateSetter states(mDevice);
    states.ScissorEnable(true);
    states.CommitNewStates();
    const _Box2 scissor(900, 0, 1300, 400);
    mDevice->SetScissorRect(&scissor);
    mContext->ViewMatrix(Shared(kView));
    for (int plane = 0; plane < ADrawContext::VIEW_PLANE_COUNT; ++plane) {
        // The comparison is exact: the viewport lies wholly within the scissor rectangle, so
        // cutting it leaves the same rectangle and the same planes.
        EXPECT_EQ(mContext->ViewPlanes()->Plane(plane), unscissored[plane]) << plane;
    }
    // One that shares only the viewport's top left corner cuts the rest off.
    const _Box2 corner(1000, 50, 1100, 100);
    mDevice->SetScissorRect(&corner);
    // The scissor test is still on from above; the view is given again so that the planes take up
    // the new rectangle. As it lies within the viewport, it is itself the bound expected.
    mContext->ViewMatrix(Shared(kView));
    ExpectPlanesBound(corner);
}

} // namespace
} // namespace Vyr::Test
