// A draw context holds the graphic schemes and the shader stage set that it draws with, and so reaches up
// to the fragments.

#include "vyr/draw/DrawContext.h"

#include "draw/DrawContextDependents.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

using SchemeSlot = AutoPtr<GraphicScheme, Atomic>;

// One slot serves all contexts. It is built on first use and stays empty until a scheme is asked
// for.
SchemeSlot& EmptySchemeSlot() {
    static SchemeSlot slot;
    return slot;
}

/// Under a lock, so that no thread is handed a scheme that another one's is about to displace.
GraphicScheme* SchemeOnDemand(SchemeSlot& slot) {
    // The test outside the lock spares it once the slot is filled; the one inside finds a scheme
    // that another thread stored while this one waited.
    if (!slot) [[unlikely]] {
        static Threads::Mutex mutex;
        const Threads::Lock lock(mutex);
        if (!slot) {
            slot = new GraphicScheme;
        }
    }
    return slot;
}

template <class T>
T* CloneOf(const T* object) {
    return object ? dynamic_cast<T*>(object->Clone()) : nullptr;
}

/// A per-thread device serves only the thread that it was made for.
AVirtualDevice* DeviceForThisThread(AVirtualDevice* device) {
    // A null device and one with thread number 0 are handed back as they are. Any other is
    // exchanged for one from its context cache, so a copied context may hold a different device
    // than its source.
    if (!device || device->ThreadID() == 0) {
        return device;
    }
    return device->Caches().DeviceContexts().Acquire();
}

} // namespace

ADrawContext::ADrawContext(AVirtualDevice* device)
    : mDevice(device), mViewPlanes(new XPlaneSet<float>(VIEW_PLANE_COUNT)) {
    mDeviceDependentProj = ProjectionAdjustment() != EProjectionAdjustment::None;
    mProperties.threadSafe = device && !device->Caps()->SupportsMultiThreading();
    NewEpoch();
}

// Goes through the main constructor so that mViewPlanes exists when the assignment writes into it.
ADrawContext::ADrawContext(const ADrawContext& other) : ADrawContext(nullptr) {
    *this = other;
}

ADrawContext& ADrawContext::operator=(const ADrawContext& other) {
    // Copying onto itself would clear the validity bits that CopyMatrices then reads from the
    // source.
    if (this == &other) {
        return *this;
    }
    ReleaseKept();
    mDevice = DeviceForThisThread(other.mDevice);
    mDeviceDependentProj = other.mDeviceDependentProj;
    mIsTraversing = false;
    mProperties = other.mProperties;
    mCameraPosition = other.mCameraPosition;
    CloneAttachments(other);

    // Of the cached values only those of the active item carry over; the rest is derived afresh.
    mValidBits.store(0, std::memory_order_relaxed);
    mItemBits.store(other.mItemBits.load(std::memory_order_relaxed) &
                        Bits(ECached::ActiveItem, ECached::ActiveDrawMethod),
                    std::memory_order_relaxed);
    mActiveItem = other.mActiveItem;
    mActiveGeometry = other.mActiveGeometry;
    mActiveEffectInstance = other.mActiveEffectInstance;
    mOverrideEffectInstance = other.mOverrideEffectInstance;
    mActiveDrawMethod = other.mActiveDrawMethod;
    mOverrideDrawMethod = other.mOverrideDrawMethod;

    // Has to follow the clearing above: it sets again the bits of the world, the view locale and
    // the projection, each where the source has it valid.
    CopyMatrices(other);
    *mViewPlanes = *other.mViewPlanes;
    mViewPlaneFarthestCorners = other.mViewPlaneFarthestCorners;
    ClippingPlanes(other.mClippingPlanes);

    // Cloned, while the two textures below are shared with the source. An unset global scheme
    // stays unset and is made on first request.
    mGlobalScheme = CloneOf(other.mGlobalScheme.Get());
    mLocalScheme = CloneOf(other.mLocalScheme.Get());
    mLocalStageSet = CloneOf(other.mLocalStageSet.Get());
    mDepthTexture = other.mDepthTexture;
    mThicknessMap = other.mThicknessMap;
    return *this;
}

ADrawContext::~ADrawContext() {
    ReleaseKept();
}

ADrawContext* ADrawContext::Clone() const {
    return new ADrawContext(*this);
}

// Validity

void ADrawContext::Invalidate(std::int64_t mask) {
    // The world may have been written in place: the kept matrices compare it again before they serve.
    ReleaseKept();
    // Bits beyond the active item's concern the view, the projection or the device, on which the
    // matrices kept by items rest, so a new epoch makes all of those stale. A change of the item
    // alone leaves the epoch as it is, and with it what other items keep.
    if ((mask & ~Dependents::kOfItem) != 0) {
        NewEpoch();
    }
    // The mask is matched as a whole, not bit by bit. A combination other than -1 ends in the
    // default, which clears just the bits named and not what depends on them.
    switch (mask) {
        case -1:
        case Bit(ECached::ActiveEffectInstance):
        case Bit(ECached::ActiveGeometry):
        case Bit(ECached::ActiveDrawMethod): return Clear(mask);
        case Bit(ECached::ActiveItem): return Clear(Dependents::kOfItem);
        case Bit(ECached::World): return Clear(Dependents::kOfWorld);
        case Bit(ECached::View): return Clear(Dependents::kOfView);
        case Bit(ECached::ViewLocale): return Clear(Dependents::kOfViewLocale);
        case Bit(ECached::Proj): return Clear(Dependents::kOfProjection);
        default: Clear(mask); ObjModel::Warning(L"unimplemented drawContext invalidate!");
    }
}

void ADrawContext::Revalidate(std::int64_t cleared, std::int64_t set) const {
    // Clears before it sets, so a bit in both masks ends up set: 0110 with 0010 cleared and 1000
    // set becomes 1100. The item's bits belong to the drawing thread and are written plainly,
    // while the others may be validated by several threads at once.
    if (((cleared | set) & kItemBits) != 0) {
        const std::int64_t bits = mItemBits.load(std::memory_order_relaxed);
        mItemBits.store((bits & ~cleared) | (set & kItemBits), std::memory_order_relaxed);
    }
    if (((cleared | set) & ~kItemBits) != 0) {
        std::int64_t bits = mValidBits.load(std::memory_order_relaxed);
        // On failure the exchange reloads the bits and the masks are applied afresh, so no other
        // thread's change is lost. The release order lets a reader that acquires a bit see the
        // value written before it.
        while (!mValidBits.compare_exchange_weak(bits, (bits & ~cleared) | (set & ~kItemBits),
                                                 std::memory_order_release)) {
        }
    }
}

void ADrawContext::ValidateDerived(ECached value) const {
    const bool needsView = (Dependents::kOfViewLocale & Bit(value)) != 0;
    const bool needsProjection = (Dependents::kOfProjection & Bit(value)) != 0;
    // A value derived while the view or projection it needs is unset rests on the identity. It
    // stays invalid, and so is derived anew at the next request.
    if (IsValid((needsView ? Bit(ECached::ViewLocale) : 0) | (needsProjection ? Bit(ECached::Proj) : 0))) {
        Validate(Bit(value));
    }
}

// Device

void ADrawContext::VirtualDevice(AVirtualDevice* device) {
    mDevice = device;
    NewEpoch();
}

int ADrawContext::FrameStamp() const {
    return Sys::FrameStamp();
}

const _Box2* ADrawContext::ReportedViewport() const {
    const _Box2* viewport = mDevice ? mDevice->Viewport() : nullptr;
    if (!viewport) {
        ObjModel::Error(mDevice ? L"no viewport" : L"no virtual device");
    }
    return viewport;
}

vec2<int> ADrawContext::ViewportOrigin() const {
    const _Box2* viewport = ReportedViewport();
    return viewport ? Max(vec2<int>(viewport->min), vec2<int>(0)) : vec2<int>();
}

vec2<int> ADrawContext::ViewportSize() const {
    const _Box2* viewport = ReportedViewport();
    if (!viewport) {
        return {};
    }
    vec2<int> end(viewport->max);
    // A viewport from (-10, 0) to (800, 600) on a target of 640 by 480 has its origin at (0, 0)
    // and a size of 640 by 480. Without a target it is not cut and measures 800 by 600.
    if (const ATarget* target = mDevice->Target(0)) {
        end = Min(end, vec2<int>(target->Width(), target->Height()));
    }
    return end - ViewportOrigin();
}

vec2<int> ADrawContext::TargetSize() const {
    const ATarget* target = mDevice ? mDevice->Target(0) : nullptr;
    if (!target) {
        ObjModel::Error(mDevice ? L"no target" : L"no virtual device");
        return {};
    }
    return {target->Width(), target->Height()};
}

// The active item

void ADrawContext::ActiveItem(IRenderItem* item) {
    ReleaseKept();
    if (mActiveItem.Get() != item) {
        mActiveItem = item;
    }
    // Runs for the same item too, since its world or geometry may have changed since it was last
    // set.
    Revalidate(Dependents::kOfItem, Bit(ECached::ActiveItem));
}

// Unlike setting a null item, this leaves the item's own bit cleared as well.
void ADrawContext::ResetActiveItem() {
    ReleaseKept();
    Clear(Dependents::kOfItem);
    mActiveItem.Reset();
}

IRenderGeom* ADrawContext::ActiveGeometry() const {
    if (IsValid(Bit(ECached::ActiveGeometry))) {
        return mActiveGeometry;
    }
    // The bit alone is not enough, for a null item can be set and then counts as valid.
    if (IsValid(Bit(ECached::ActiveItem)) && mActiveItem) {
        // Items mostly share their geometry with the one drawn before.
        if (IRenderGeom* geometry = mActiveItem->RenderGeometry(); geometry != mActiveGeometry.Get()) {
            mActiveGeometry = geometry;
        }
        Validate(Bit(ECached::ActiveGeometry));
    } else {
        mActiveGeometry.Reset();
    }
    return mActiveGeometry;
}

void ADrawContext::ActiveGeometry(IRenderGeom* geometry) {
    mActiveGeometry = geometry;
    Validate(Bit(ECached::ActiveGeometry));
}

void ADrawContext::ResetActiveGeometry() {
    Clear(Bit(ECached::ActiveGeometry));
    mActiveGeometry.Reset();
}

const EffectInstance* ADrawContext::ActiveEffectInstance() const {
    // An instance set directly wins even over the override, until its bit is cleared. After that
    // the override comes before the item's own.
    if (IsValid(Bit(ECached::ActiveEffectInstance))) {
        return mActiveEffectInstance;
    }
    if (!mOverrideEffectInstance && !mActiveItem) {
        return mActiveEffectInstance = nullptr;
    }
    mActiveEffectInstance = mOverrideEffectInstance ? mOverrideEffectInstance : mActiveItem->EffectInst();
    Validate(Bit(ECached::ActiveEffectInstance));
    return mActiveEffectInstance;
}

void ADrawContext::ActiveEffectInstance(const EffectInstance* instance) {
    mActiveEffectInstance = instance;
    Validate(Bit(ECached::ActiveEffectInstance));
}

void ADrawContext::OverrideEffectInstance(const EffectInstance* instance) {
    Clear(Bit(ECached::ActiveEffectInstance));
    mOverrideEffectInstance = instance;
}

DrawMethod ADrawContext::ActiveDrawMethod() const {
    if (IsValid(Bit(ECached::ActiveDrawMethod))) {
        return mActiveDrawMethod;
    }
    // The override is answered without being cached. With neither override nor item the answer is
    // the empty override, so the caller has to expect null.
    if (mOverrideDrawMethod || !mActiveItem) {
        return mOverrideDrawMethod;
    }
    mActiveDrawMethod = mActiveItem->DrawMethodCB();
    Validate(Bit(ECached::ActiveDrawMethod));
    return mActiveDrawMethod;
}

void ADrawContext::ActiveDrawMethod(DrawMethod method) {
    mActiveDrawMethod = method;
    Validate(Bit(ECached::ActiveDrawMethod));
}

void ADrawContext::OverrideDrawMethod(DrawMethod method) {
    Clear(Bit(ECached::ActiveDrawMethod));
    mOverrideDrawMethod = method;
}

void ADrawContext::VoxelizeEffectInstance(EffectInstance* instance) {
    mVoxelizeEffectInstance = instance;
}

bool ADrawContext::VertexColorDWORD() const {
    const IRenderGeom* geometry = ActiveGeometry();
    const AVertexFormat* format = geometry ? geometry->VertexFormat() : nullptr;
    return format ? format->SizeOf(EVertexFieldUsage::Color) == 1 : mProperties.vertexColorDWORD;
}

// Clipping planes

void ADrawContext::ClippingPlanes(APlaneSetBase* planes) {
    // Just one typed pointer refers to the planes, the one that matches their precision, and the
    // other form is converted on demand. The form in the world locale is dropped, as it was made
    // from the old planes.
    const bool isDouble = planes && planes->IsDouble();
    mClippingPlanes = planes;
    mClippingPlanesSingle = isDouble ? nullptr : static_cast<XPlaneSet<float>*>(planes);
    mClippingPlanesDouble = isDouble ? static_cast<XPlaneSet<double>*>(planes) : nullptr;
    mClippingPlanesInWorldLocale.Reset();
    mClipPlanesLocale = nullptr;
}

void ADrawContext::AddClippingPlanes(APlaneSetBase* planes) {
    ClippingPlanes(APlaneSetBase::CombinePlanes(planes, mClippingPlanes, &mCombinedPlanes));
}

XPlaneSet<float>* ADrawContext::ClippingPlanesSingle() const {
    if (mClippingPlanes && !mClippingPlanesSingle) {
        mClippingPlanesSingle = mConvertedPlanes.CopyOf(XPlaneSet<float>(*mClippingPlanes));
    }
    return mClippingPlanesSingle;
}

XPlaneSet<double>* ADrawContext::ClippingPlanesDouble() const {
    if (mClippingPlanes && !mClippingPlanesDouble) {
        mClippingPlanesDouble = mConvertedPlanes.CopyOf(XPlaneSet<double>(*mClippingPlanes));
    }
    return mClippingPlanesDouble;
}

XPlaneSet<float>* ADrawContext::ClippingPlanesInWorldLocale() const {
    // The locale that the planes were last moved to is remembered, as a change of the world locale
    // does not reset them.
    if (mClippingPlanes && (!mClippingPlanesInWorldLocale || mClipPlanesLocale != mWorldLocale)) {
        mClipPlanesLocale = mWorldLocale;
        if (mWorldLocale) {
            mClippingPlanesInWorldLocale =
                mClippingPlanes->TransformLocale(nullptr, mWorldLocale, &mLocalPlanes);
        } else {
            mClippingPlanesInWorldLocale = ClippingPlanesSingle();
        }
    }
    return mClippingPlanesInWorldLocale;
}

// Lights and shader stages

const IEffectDrawContext& EffectView(const ADrawContext& context) {
    return context;
}

const IEffectScheme& ADrawContext::EffectScheme() const {
    return ActiveGraphicScheme();
}

GraphicScheme* ADrawContext::GlobalGraphicScheme() const {
    return SchemeOnDemand(mGlobalScheme);
}

void ADrawContext::GlobalGraphicScheme(GraphicScheme* scheme) {
    mGlobalScheme = scheme;
}

void ADrawContext::LocalGraphicScheme(GraphicScheme* scheme) {
    mLocalScheme = scheme;
}

void ADrawContext::LocalShaderStageSet(ShaderStageSet* stages) {
    mLocalStageSet = stages;
}

GraphicScheme& ADrawContext::EmptyGraphicScheme() {
    return *SchemeOnDemand(EmptySchemeSlot());
}

void ADrawContext::ClearEmptyGraphicScheme() {
    // References from EmptyGraphicScheme must not be used beyond this point; the next request
    // makes a new scheme.
    EmptySchemeSlot().Reset();
}

// Callbacks and properties

void ADrawContext::BeginFrame(void* frameData) {
    mBeginFrameCB.Execute(*this, frameData);
}

void ADrawContext::EndFrame(void* frameData) {
    mEndFrameCB.Execute(*this, frameData);
}

float ADrawContext::ActiveGeomLODForDevice() const {
    return std::max(mProperties.lodMapping(static_cast<float>(mProperties.geomLOD)), 0.0f);
}

void ADrawContext::LODforDeviceCB(LODMapping mapping) {
    // A null mapping is ignored, because ActiveGeomLODForDevice calls the mapping untested.
    if (mapping) {
        mProperties.lodMapping = mapping;
    }
}

float ADrawContext::DefaultLODforDeviceCB(float geometryLOD) {
    // A level of 8 still gives 1, and 9 gives 4.
    return geometryLOD <= 8.0f ? 1.0f : 4.0f;
}

void ADrawContext::ExtraColorAndAlpha(const vec4<float>& color) {
    // The colour may exceed 1 but the alpha may not: (2, 0, 0, 1) is taken, while (1, 1, 1, 1.5)
    // leaves the whole old value in place, and so does a NaN in any part.
    if (color.x >= 0 && color.y >= 0 && color.z >= 0 && color.w >= 0 && color.w <= 1) {
        mProperties.extraColorAndAlpha = color;
    }
}

void ADrawContext::AlphaTestReference(float reference) {
    if (reference >= 0 && reference <= 1) {
        mProperties.alphaTestReference = reference;
    }
}

void ADrawContext::CameraPosition(const vec3<float>* position) {
    // Copied, so the caller's vector need not live on; null takes the position away.
    mCameraPosition = position ? std::optional(*position) : std::nullopt;
}

void ADrawContext::DepthTexture(TextureInstance* texture) {
    mDepthTexture = texture;
}

void ADrawContext::ThicknessMap(TextureInstance* texture) {
    mThicknessMap = texture;
}

bool& ADrawContext::EffectsCanSetUAVs() {
    // One switch for all contexts, off at first, which callers change through the reference.
    static bool allowed = false;
    return allowed;
}

} // namespace Vyr::Devices
