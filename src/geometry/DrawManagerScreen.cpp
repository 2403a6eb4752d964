// Screen quads, bitmaps and boxes: draws that bring their own mesh and matrices instead of a render item.
// Their meshes are simple meshes, so the draw manager draws them from here, above the draw.

#include "draw/DrawScopes.h"
#include "draw/DrawSteps.h"
#include "geometry/DeviceDrawables.h"
#include "geometry/StockShapes.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectInstanceCache.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <optional>

namespace Vyr::Devices {
namespace {

constexpr _Box2 kWholeTexture(0, 0, 1, 1);

/// Gives the context a view and a projection that know no locale, and then gives it back its own.
class [[nodiscard]] ScopedScreenCamera {
public:
    // mNoWorldLocale is built ahead of everything saved below and, as an earlier member, is
    // destroyed after the destructor's body has run. The camera is therefore read, replaced and
    // given back entirely within that scope.
    ScopedScreenCamera(ADrawContext& context, SharedMatrix* view, SharedMatrix* projection)
        : mContext(context), mNoWorldLocale(context) {
        // A host that draws nothing but bitmaps has never set them, and asking would be reported.
        if (context.HasViewMatrix()) {
            // The locale matrix and its locale are saved as a pair, because the destructor sets
            // both back in a single call.
            mSavedViewLocaleMatrix = context.ViewLocaleMatrix();
            mSavedViewLocale = context.ViewLocale();
        }
        if (context.HasProjMatrix()) {
            mSavedProjMatrix = context.ProjMatrix();
        }
        context.ViewMatrix(view);
        context.ProjMatrix(projection);
    }
    ScopedScreenCamera(const ScopedScreenCamera&) = delete;
    ScopedScreenCamera& operator=(const ScopedScreenCamera&) = delete;

    ~ScopedScreenCamera() {
        // A matrix that was not set at the start was not saved either, so null goes back for it.
        mContext.ViewLocaleMatrix(mSavedViewLocaleMatrix, mSavedViewLocale, nullptr);
        mContext.ProjMatrix(mSavedProjMatrix);
    }

private:
    ADrawContext& mContext;
    const ScopedNoWorldLocale mNoWorldLocale;
    AutoPtr<SharedMatrix> mSavedViewLocaleMatrix;
    // Not owned, unlike the two matrices: something else has to keep the locale alive for the
    // length of the scope.
    ALocale* mSavedViewLocale = nullptr;
    AutoPtr<SharedMatrix> mSavedProjMatrix;
};

// Makes an instance the context's override and puts the previous one, which may be null, back when
// the scope ends. It holds plain pointers, so both instances must outlive it.
class [[nodiscard]] ScopedOverrideInstance {
public:
    ScopedOverrideInstance(ADrawContext& context, const EffectInstance& instance)
        : mContext(context), mSaved(context.OverrideEffectInstance()) {
        context.OverrideEffectInstance(&instance);
    }
    ScopedOverrideInstance(const ScopedOverrideInstance&) = delete;
    ScopedOverrideInstance& operator=(const ScopedOverrideInstance&) = delete;
    ~ScopedOverrideInstance() { mContext.OverrideEffectInstance(mSaved); }

private:
    ADrawContext& mContext;
    const EffectInstance* const mSaved;
};

/// No culling and no depth test until the result goes; nothing unless `wanted`.
std::optional<ScopedRenderStates> QuadStates(AVirtualDevice& device, bool wanted, bool blendsOver = false) {
    // An empty optional leaves the device's states as the caller set them. Callers keep the result
    // in a named variable until the draw is over, since the states last only as long as it does.
    if (!wanted) {
        return std::nullopt;
    }
    UString* const blend = blendsOver ? VYR_NAME(L"BlendOver") : VYR_NAME(L"BlendOff");
    // Built inside the optional, so that no temporary scope object exists whose destructor would
    // end the states early.
    return std::optional<ScopedRenderStates>(
        std::in_place, device, static_cast<ABlendState*>(AcquireRenderState(&device, blend)),
        static_cast<ADepthStencilState*>(AcquireRenderState(&device, VYR_NAME(L"ZOff"))),
        static_cast<ARasterizerState*>(AcquireRenderState(&device, VYR_NAME(L"FillNoCull"))));
}

/// That of the first colour target, or else of the depth target.
std::optional<vec2<int>> BoundTargetSize(const AVirtualDevice& device) {
    // Without either target there is no size to divide by, and callers take the empty result as a
    // sign to draw nothing.
    const ATarget* const target = device.Target(0) ? device.Target(0) : device.DepthTarget();
    return target ? std::optional(vec2<int>(target->Width(), target->Height())) : std::nullopt;
}

// The offset sits in the last row, so a row vector is scaled first and then moved. With scale 2
// and offset -1, an x of 0 becomes -1 and an x of 1 becomes 1.
ADevMatrix ScaleAndMove(const vec3<float>& scale, const vec3<float>& offset) {
    return {scale.x, 0, 0, 0, 0, scale.y, 0, 0, 0, 0, scale.z, 0, offset.x, offset.y, offset.z, 1};
}

/// Whether the instance has textures, and none of them is an ordinary one, whose first row is its top.
bool SamplesOnlyTargets(const EffectInstance& instance) {
    // Slots without a texture are passed over, and a single ordinary texture settles the answer.
    // An instance with no slots gives false.
    for (int i = 0; i < instance.TextureCount(); ++i) {
        const TextureInstance* const texture = instance.Texture(i);
        if (texture && texture->TheTexture() && texture->TheTexture()->BitmapType() == EBitmapType::Texture) {
            return false;
        }
    }
    return instance.TextureCount() > 0;
}

/// The solid instance of that name in the device's cache, made if there is none. `holder` keeps it there.
SolidEffectInstance* NamedSolidInstance(AVirtualDevice& device, UString* name,
                                        AutoPtr<EffectInstance>& holder) {
    // Once the holder is filled, later calls skip the lookup. If the effect cannot be acquired the
    // holder stays empty, and the next call tries again.
    if (!holder) {
        EffectInstanceCache& cache = device.Caches().EffectInsts();
        holder = cache.Acquire(name);
        if (IRenderEffect* const solid =
                holder ? nullptr : AcquireEffect(&device, VYR_NAME(L"Stock_Solid"))) {
            holder = solid->NewInstance();
            // The cache lists instances by name, so the name has to be set before the instance is
            // added.
            holder->Name(name);
            cache.Add(holder);
        }
    }
    return InterfaceCast<SolidEffectInstance>(holder.Get());
}

AutoPtr<TextureInstance> TexelForPixel(ADrawContext& context, ARenderTexture& texture) {
    const AutoPtr<TextureInstance> instance =
        TextureInstance::CreateFromRaster(context, &texture, ETextureFilter::Point, ETextureAddress::Wrap);
    // A padded texture is larger than its image, so texture coordinates are scaled to end at the
    // image's edge. For an image 100 texels wide in a texture of 128, a coordinate of 1 becomes
    // 0.78125.
    if (texture.ResizeMethod() == EResizeMethod::Pad) {
        const vec3<float> used(static_cast<float>(texture.OriginalWidth()) / texture.Width(),
                               static_cast<float>(texture.OriginalHeight()) / texture.Height(), 1);
        instance->Transform(ScaleAndMove(used, {0, 0, 0}).ToMat4());
    }
    return instance;
}

void DrawAsActive(ADrawContext& context, const EffectInstance& instance, IRenderGeom* geometry) {
    // Set first, so that UpdateSchemeKeys and the passes run with this instance active. It is not
    // replaced by the earlier one afterwards.
    context.ActiveEffectInstance(&instance);
    UpdateSchemeKeys(context);
    DrawLightPasses(context, instance, [&] { DrawManager::DrawEffectPasses(context, instance, geometry); });
}

SimpleMesh* GetBoxData(AVirtualDevice& device, bool filled) {
    DeviceDrawables& drawables = device.Drawables();
    // Both meshes are made together and mFilledBox is assigned last, so finding it set means that
    // mWireFrameBox has been made too.
    if (!drawables.mFilledBox) {
        drawables.mWireFrameBox = CreateWireFrameBox(device);
        drawables.mFilledBox = CreateFilledBox(device);
    }
    return filled ? drawables.mFilledBox : drawables.mWireFrameBox;
}

} // namespace

// Screen quads

void DrawManager::InitScreenQuad(AVirtualDevice* device, const _Box2& textureBox) {
    DeviceDrawables& drawables = device->Drawables();
    // The meshes of one texture box are kept at a time. Repeating that box costs nothing, while a
    // different one replaces all three, so alternating between two boxes rebuilds them at each
    // draw.
    if (drawables.mScreenQuad && drawables.mScreenQuadBox == textureBox) {
        return;
    }
    const vec2<float>& min = textureBox.min;
    const vec2<float>& max = textureBox.max;
    drawables.mScreenQuadBox = textureBox;
    drawables.mScreenQuad = CreateScreenQuad(*device);
    // The two textured quads differ only in the exchange of v. For the whole texture this one gets
    // (0, 1) and (1, 0), and the next gets (0, 0) and (1, 1).
    drawables.mScreenQuadUV = CreateScreenQuad(*device, {min.x, max.y}, {max.x, min.y});
    drawables.mScreenQuadUVUp = CreateScreenQuad(*device, min, max);
}

void DrawManager::DrawScreenQuad(ADrawContext& context, bool textured, const EffectInstance& instance,
                                 float depth, bool setStates) {
    // With the target's own size and an origin of (0, 0), the centre computed in the other
    // overload comes out as 0 and the scale as 1.
    if (const std::optional<vec2<int>> size = BoundTargetSize(context.VirtualDevice())) {
        DrawScreenQuad(context, textured, instance, {0, 0}, *size, depth, setStates, kWholeTexture);
    }
}

void DrawManager::DrawScreenQuad(ADrawContext& context, bool textured, const EffectInstance& instance,
                                 const vec2<int>& origin, const vec2<int>& size, float depth, bool setStates,
                                 _Box2 textureBox) {
    AVirtualDevice& device = context.VirtualDevice();
    const std::optional<vec2<int>> targetSize = BoundTargetSize(device);
    if (!targetSize) {
        return;
    }
    InitScreenQuad(&device, textureBox);

    const vec2<float> target(*targetSize);
    // Converts pixels to clip space, where the target runs from -1 to 1. On a target 800 wide, a
    // size of 200 at origin 100 gives the centre (200 - 800 + 200) / 800 = -0.5 and the scale
    // 0.25, so the quad spans -0.75 to -0.25. The centre's y is negated below, because the origin
    // counts down from the top while clip space counts upwards.
    const vec2<float> center = vec2<float>(size - *targetSize + origin * 2) / target;
    context.WorldMatrix(
        new SharedMatrix(ScaleAndMove({vec2<float>(size) / target, 1}, {center.x, -center.y, depth})));
    // With both at identity, the world matrix alone places the quad. They stay set after the draw,
    // whereas DrawBitmap gives the camera back through ScopedScreenCamera.
    context.ViewMatrix(SharedMatrix::Identity());
    context.ProjMatrix(SharedMatrix::Identity());
    const ScopedNoWorldLocale noWorldLocale(context);

    std::optional<ScopedOverrideInstance> asActive;
    // An instance that is already active is left alone; only without one does `instance` become
    // the override. The optional keeps it in force until the function returns.
    if (!context.ActiveEffectInstance()) {
        asActive.emplace(context, instance);
    }
    const auto states = QuadStates(device, setStates);
    UpdateSchemeKeys(context);
    DrawLightPasses(context, instance, [&] { DrawScreenQuadEffect(context, instance, textured); });
}

void DrawManager::DrawScreenQuadEffect(ADrawContext& context, const EffectInstance& instance, bool textured) {
    AVirtualDevice& device = context.VirtualDevice();
    const DeviceDrawables& drawables = device.Drawables();
    // A call may come before any quad has been made. Existing quads are used with whatever texture
    // box was set last.
    if (!drawables.mScreenQuad) {
        InitScreenQuad(&device, kWholeTexture);
    }
    SimpleMesh* quad = drawables.mScreenQuad;
    if (textured) {
        // Where target rows do not run top down, the image in a target starts at the bottom, so v
        // has to run upwards. One ordinary texture in the instance is enough to keep v running
        // downwards.
        const bool rowsRunUpwards = !device.Caps()->TargetRowsTopDown() && SamplesOnlyTargets(instance);
        quad = rowsRunUpwards ? drawables.mScreenQuadUVUp : drawables.mScreenQuadUV;
    }
    DrawEffectPasses(context, instance, quad);
    device.FinishCommands(EFinishCommandOptions::Default, context);
}

// Bitmaps

void DrawManager::DrawBitmap(ADrawContext& context, const _Box2& viewport, const _Box2& rectangle,
                             const EffectInstance& instance, IRenderGeom* geometry, bool setStates) {
    if (!geometry) {
        return;
    }
    AVirtualDevice& device = context.VirtualDevice();
    // Copied by value, because the pointer may refer to storage that the next call changes.
    const std::optional<_Box2> saved = device.Viewport() ? std::optional(*device.Viewport()) : std::nullopt;
    device.SetViewport(&viewport);
    {
        // The inner block ends the camera and the states before the viewport goes back and the
        // commands are finished.
        const ScopedScreenCamera camera(context, SharedMatrix::Identity(), SharedMatrix::Identity());
        const auto states = QuadStates(device, setStates);
        // Maps the rectangle onto clip space with y flipped; its size must not be zero. For (10,
        // 20) to (110, 70) the scale is (0.02, -0.04) and the offset (-1.2, 1.8), which takes the
        // minimum to (-1, 1) and the maximum to (1, -1).
        const vec2<float> scale = vec2<float>(2, -2) / rectangle.Size();
        const vec2<float> offset = vec2<float>(-1, 1) - rectangle.min * scale;
        context.WorldMatrix(new SharedMatrix(ScaleAndMove({scale, 1}, {offset, 0})));
        DrawAsActive(context, instance, geometry);
    }
    device.SetViewport(saved ? &*saved : nullptr);
    device.FinishCommands(EFinishCommandOptions::Default, context);
}

void DrawManager::DrawBitmap(ADrawContext& context, vec2<float> position, ARenderTexture* texture,
                             float opacity, bool setStates) {
    AVirtualDevice& device = context.VirtualDevice();
    const std::optional<vec2<int>> targetSize = BoundTargetSize(device);
    // The opacity test is a negated range check, so that a NaN is refused as well.
    if (!targetSize || !texture || texture->TextureType() != ETextureType::Texture2D ||
        !(opacity >= 0 && opacity <= 1)) {
        return;
    }
    DeviceDrawables& drawables = device.Drawables();
    SolidEffectInstance* const solid =
        NamedSolidInstance(device, VYR_NAME(L"DrawMgrSolidTex"), drawables.mBitmapInstance);
    if (!solid) {
        return;
    }
    // The device's bitmaps share this one instance, so opacity, texture and alpha flag are set
    // again for each draw.
    solid->Opacity(opacity);
    solid->Texture(TexelForPixel(context, *texture));
    solid->TextureAlphaFlag(texture->HasAlpha());
    if (!drawables.mBitmapQuad) {
        drawables.mBitmapQuad = CreateBitmapQuad(device, /*topDown=*/false);
        drawables.mBitmapQuadTopDown = CreateBitmapQuad(device, /*topDown=*/true);
    }

    const ScopedScreenCamera camera(context, mScreenViewMatrix, mScreenProjMatrix);
    const auto states = QuadStates(device, setStates, texture->HasAlpha());
    const vec2<float> target(*targetSize);
    // Uses the image's original size rather than the texture's, so padding does not enlarge the
    // bitmap.
    const vec2<float> size = vec2<float>(texture->OriginalWidth(), texture->OriginalHeight()) / target;
    const vec2<float> topLeft = position / target;
    // The screen is a unit square around the origin with y upwards, and the offset places the
    // bitmap's lower left corner. A 200 by 150 image at (400, 300) on an 800 by 600 target has
    // size (0.25, 0.25) and offset (0, -0.25), so its top left corner is at the centre.
    context.WorldMatrix(
        new SharedMatrix(ScaleAndMove({size, 1}, {topLeft.x - 0.5f, 0.5f - topLeft.y - size.y, 0})));
    DrawAsActive(context, *solid,
                 texture->FirstRowIsTopOfImage() ? drawables.mBitmapQuadTopDown : drawables.mBitmapQuad);
}

// Boxes

void DrawManager::DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld) {
    if (box.IsEmpty()) {
        return;
    }
    AVirtualDevice& device = context.VirtualDevice();
    const Box3 bounds = box.ToBox3();
    // The cube's corner at 0 goes to the box's minimum and the one at 1 to its maximum: an x range
    // of 2 to 5 gives scale 3 and offset 2.
    const ADevMatrix fromUnitCube = ScaleAndMove(bounds.Size(), bounds.min);
    const AutoPtr<IRenderGeom> savedGeometry = context.ActiveGeometry();
    {
        // With `inWorld` the box passes through the current world matrix as well; otherwise its
        // own matrix replaces that one for the draw.
        const ScopedWorldMatrix world(
            context, new SharedMatrix(inWorld ? fromUnitCube * *context.WorldMatrix() : fromUnitCube));
        context.ActiveGeometry(GetBoxData(device, filled));
        StdDraw(context);
    }
    // If no geometry was active before, the box's mesh stays the active one.
    if (savedGeometry) {
        context.ActiveGeometry(savedGeometry);
    }
    device.FinishCommands(EFinishCommandOptions::Default, context);
}

void DrawManager::DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld,
                          const EffectInstance& instance) {
    const ScopedOverrideInstance asActive(context, instance);
    DrawBox(context, box, filled, inWorld);
}

void DrawManager::DrawBox(ADrawContext& context, SBox3 box, bool filled, bool inWorld,
                          const vec4<float>& color) {
    AVirtualDevice& device = context.VirtualDevice();
    if (SolidEffectInstance* const solid =
            NamedSolidInstance(device, VYR_NAME(L"DrawBoxSolidTex"), device.Drawables().mBoxInstance)) {
        // The instance ignores values that are out of range.
        solid->Color(color.xyz());
        // The colour's fourth component serves as the opacity.
        solid->Opacity(color.w);
        DrawBox(context, box, filled, inWorld, *solid);
    }
}

} // namespace Vyr::Devices
