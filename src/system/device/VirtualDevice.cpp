// A device binds the vertex buffers, targets, effects and states of the areas above, keeps their stacks and
// the record of what is bound.

#include "vyr/system/VirtualDevice.h"

#include "foundation/NewOrNull.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateSettings.h"
#include "vyr/states/StateStacks.h"
#include "vyr/states/SubThreadDeviceState.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/textures/Target.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Vyr::Devices {

namespace {

// Every device's scenes count on one counter. Tags that a draw on one device gives lights, materials and
// schemes are compared with the stamps at which other devices' effects took their values; counters of their
// own would let a device that is behind in scenes stamp a change older than what another has taken.
std::atomic<std::int64_t> sSceneStamp = 1;
std::atomic<int> sRootDevices = 0;

template <class T>
void Empty(AutoPtr<T, Atomic>& slot) {
    slot = nullptr;
}

template <class Element, std::size_t Count>
void Empty(std::array<Element, Count>& slots) {
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
        Empty(*slot);
    }
}

template <class T>
void Stamp(const AutoPtr<T, Atomic>& slot, int frame) {
    if (slot) {
        slot->FrameStamp(frame);
    }
}

} // namespace

struct AVirtualDevice::StateStacks {
    DepthStencilStack depthStencil;
    RasterizerStack rasterizer;
    BlendStack blend;
};

// Life cycle

AVirtualDevice::AVirtualDevice() : AVirtualDevice(nullptr, 0) {}

AVirtualDevice::AVirtualDevice(AVirtualDevice* parent, int threadIndex)
    : mSupportMultiDrawIndirect(parent && parent->mSupportMultiDrawIndirect),
      mMaster(parent ? parent->mMaster : this),
      mThreadID(static_cast<unsigned>(threadIndex)),
      mStacks(MakeUnique<StateStacks>()),
      mSettings(MakeUnique<_SDeviceStateSettings>()) {
    // A resource of a per-thread device may outlive the tear-down, and still asks the root for its caches.
    if (mMaster != this) {
        mMaster->AddRef();
    } else if (sRootDevices.fetch_add(1) == 0) {
        sSceneStamp.store(1, std::memory_order_relaxed);
    }
}

AVirtualDevice::~AVirtualDevice() {
    DestroyDrawingObjects();
    // The cache manager is gone already: it held a reference on the device.
    if (mCaps) {
        mCaps->Delete();
    }
    if (mMaster != this) {
        mMaster->ReleaseRef();
    } else {
        sRootDevices.fetch_sub(1);
    }
}

void AVirtualDevice::CreateCaches() {
    mCacheManager = new DevCacheManager(this);
    mCacheManager->AddRef();
    mCacheManager->AddDefaults();
}

void AVirtualDevice::ReleaseCaches() {
    if (!mCacheManager) {
        return;
    }
    ObjModel::mMemoryScheduler->Remove(this, mCacheManager);

    // Emptied while the caches can still be found, so that nothing is left listed in them after its death.
    mCacheManager->DeviceContexts().ReleaseContexts();
    mCacheManager->ClearResourceCaches();
    std::exchange(mCacheManager, nullptr)->ReleaseRef();
}

void AVirtualDevice::ReleaseBindings() {
    ReleaseDrawingResources();
    mStacks->rasterizer.Clear();
    mStacks->depthStencil.Clear();
    mStacks->blend.Clear();
    mSettings->Clear();
    mSettings->OutputStreams = {};
}

bool AVirtualDevice::LearnWhetherRecordsCalls() const {
    const ACreationParameters* parameters = CreationParameters();
    if (!parameters) {
        return true;
    }
    const bool records = parameters->IsDiagDevice() || parameters->API() == DeviceNames::Diag();
    mRecordsCalls.store(records ? ERecordsCalls::Yes : ERecordsCalls::No, std::memory_order_relaxed);
    return records;
}

void AVirtualDevice::ReportInvalid() {
    ObjModel::Error(L"Virtual device now is invalid!");
}

EFeatureLevel AVirtualDevice::FeatureLevel() const {
    return Caps()->SupportsFeatureLevel();
}

// Frames and scenes

bool AVirtualDevice::BeginFrame() {
    if (mInScene || mInFrame) {
        return false;
    }
    mInFrame = true;
    return true;
}

bool AVirtualDevice::EndFrame() {
    if (mInScene || !mInFrame) {
        return false;
    }
    mInFrame = false;
    mSettings->StampBoundResources(Sys::FrameStamp());
    Sys::NextFrameStamp();
    CrawlCaches();
    return true;
}

void AVirtualDevice::CrawlCaches() {
    constexpr float kLowMemoryScaleFactor = 0.5f;
    constexpr float kSmallestScale = 0.2f;

    AMemoryScheduler& scheduler = *ObjModel::mMemoryScheduler;
    const auto crawl = [&](float percentage) {
        if (scheduler.CrawlPerDevice()) {
            scheduler.DeviceFreeCrawl(mMaster, percentage);
        } else {
            scheduler.FreeCrawl(percentage);
        }
    };

    const AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    if (std::max(monitor.DeviceMemoryPressure(), monitor.SystemMemoryPressure()) <=
        ObjModel::mLowMemoryThreshold) {
        crawl(ObjModel::mPercentageForFreeCrawl);
        return;
    }

    // One device at a time, or the second would take the halved scale for the one to restore.
    static Threads::Mutex scaleMutex;
    const Threads::Lock lock(scaleMutex);
    const float scale = scheduler.CrawlScale();
    const ScopeExit restore([&] { scheduler.CrawlScale(scale); });
    scheduler.CrawlScale(std::max(kSmallestScale, scale * kLowMemoryScaleFactor));
    crawl(ObjModel::mPercentageForLowMemoryFreeCrawl);
}

std::int64_t AVirtualDevice::SceneStamp() const {
    return sSceneStamp.load(std::memory_order_relaxed);
}

// What was stamped with a later scene would count as newer than every change made after the stamp went back,
// and those changes would never be taken: a stamp only moves forward.
void AVirtualDevice::SceneStamp(std::int64_t stamp) {
    std::int64_t current = sSceneStamp.load(std::memory_order_relaxed);
    while (current <= stamp) {
        if (sSceneStamp.compare_exchange_weak(current, stamp, std::memory_order_relaxed)) {
            return;
        }
    }
    ObjModel::Warning(L"The scene stamp cannot move back.");
}

std::int64_t AVirtualDevice::NextSceneStamp() {
    return sSceneStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The scene stamp moves at EndScene only: drawn outside a scene, what a light or a material changes is never
// seen, and the picture stays as it was.
void AVirtualDevice::TellDrawnOutsideScene() {
    if (mMaster->mToldDrawnOutsideScene.exchange(true, std::memory_order_relaxed)) {
        return;
    }
    const bool inFrame = mInFrame || mMaster->mInFrame;
    ObjModel::Warning(inFrame
                          ? L"A draw came outside a scene: BeginScene was not called, and what lights and "
                            L"materials change waits for an EndScene. Device:"
                          : L"A draw came outside a frame and a scene: BeginFrame and BeginScene were not "
                            L"called, and what lights and materials change waits for an EndScene, the "
                            L"caches for an EndFrame. Device:",
                      Name() ? Name()->Text() : nullptr);
}

bool AVirtualDevice::BeginScene() {
    mInScene = true;
    return true;
}

bool AVirtualDevice::EndScene(bool) {
    mInScene = false;
    NextSceneStamp();
    TerminateActiveEffect();
    return true;
}

// Effects

void AVirtualDevice::ActiveEffect(IRenderEffect* effect) {
    if (!ReportIfInvalid()) {
        mActiveEffect = effect;
    }
}

void AVirtualDevice::TerminateActiveEffect() {
    if (IRenderEffect* effect = ActiveEffect()) {
        effect->Terminate();
        ActiveEffect(nullptr);
    }
}

AFXEffect* AVirtualDevice::NewFXEffect(const KString&, const KString&, const ShaderMacro*, int) {
    return nullptr;
}

AFXEffect* AVirtualDevice::NewFXEffect(const void*, int, const KString&, const ShaderMacro*, int) {
    return nullptr;
}

AFXEffect* AVirtualDevice::NewFXEffect(const ShaderSource*, int, const ShaderMacro*, int, std::int64_t) {
    return nullptr;
}

AFXEffect* AVirtualDevice::NewFXEffect(const ShaderSourceFile*, int, const ShaderMacro*, int, std::int64_t) {
    return nullptr;
}

// States

void AVirtualDevice::SetDefaultState() {
    constexpr bool kForce = true;
    constexpr std::array kStages = {EShaderType::Pixel, EShaderType::Vertex, EShaderType::Geometry};

    TerminateActiveEffect();

    SetRasterizerState(nullptr, kForce);
    ClearRasterizerStack();
    SetDepthStencilState(nullptr, kForce);
    ClearDepthStencilStack();
    SetBlendState(nullptr, kForce);
    ClearBlendStack();

    SetViewport(nullptr);
    SetDepthRange({0.0f, 1.0f});
    SetScissorRect(nullptr);

    for (const EShaderType stage : kStages) {
        for (int unit = 0; unit < Caps()->MaxTextures(stage); ++unit) {
            SetShaderResource(stage, unit, nullptr, kForce);
        }
    }
    for (int unit = 0; unit < kSamplerUnits; ++unit) {
        for (const EShaderType stage : kStages) {
            SetSamplerState(stage, unit, nullptr, kForce);
        }
    }
}

void AVirtualDevice::PushRasterizerState() {
    mStacks->rasterizer.Push(RasterizerState());
}

void AVirtualDevice::PopRasterizerState(bool force) {
    SetRasterizerState(mStacks->rasterizer.Pop(), force);
}

void AVirtualDevice::ClearRasterizerStack() {
    mStacks->rasterizer.Clear();
    SetRasterizerState(DefaultRasterizerState(), true);
}

void AVirtualDevice::PushDepthStencilState() {
    mStacks->depthStencil.Push(DepthStencilState());
}

void AVirtualDevice::PopDepthStencilState(bool force) {
    SetDepthStencilState(mStacks->depthStencil.Pop(), force);
}

void AVirtualDevice::ClearDepthStencilStack() {
    mStacks->depthStencil.Clear();
    SetDepthStencilState(DefaultDepthStencilState(), true);
}

void AVirtualDevice::PushBlendState() {
    mStacks->blend.Push(BlendState());
}

void AVirtualDevice::PopBlendState(bool force) {
    SetBlendState(mStacks->blend.Pop(), force);
}

void AVirtualDevice::ClearBlendStack() {
    mStacks->blend.Clear();
    SetBlendState(DefaultBlendState(), true);
}

BoxList AVirtualDevice::ViewportsOverride() const {
    return mSettings->ViewportsOverride;
}

void AVirtualDevice::FillSubThreadDeviceState(SubThreadDeviceState& state) const {
    state.RasterizerState = mSettings->RasterizerState;
    state.DepthStencilState = mSettings->DepthStencilState;
    state.BlendState = mSettings->BlendState;
    state.Viewport = mSettings->Viewport;
    state.ScissorRect = mSettings->ScissorRect;
    state.ViewportsOverride = mSettings->ViewportsOverride;
}

// Output streams

void AVirtualDevice::SetOutputStreams(int count, AVertexBuffer* const* buffers) {
    std::array<IBuffer*, kMaxOutputStreams> streams = {};
    count = std::clamp(count, 0, kMaxOutputStreams);
    std::copy_n(buffers, count, streams.begin());
    SetOutputStreamBuffers(count, streams.data(), nullptr);
}

AVertexBuffer* AVirtualDevice::OutputStream(int index) const {
    return dynamic_cast<AVertexBuffer*>(OutputStreamBuffer(index));
}

// The record of what is bound

_SDeviceStateSettings::_SDeviceStateSettings() = default;
_SDeviceStateSettings::~_SDeviceStateSettings() = default;

void _SDeviceStateSettings::Clear() {
    Empty(RasterizerState);
    Empty(DefaultRasterizerState);
    Empty(DepthStencilState);
    Empty(DefaultDepthStencilState);
    Empty(BlendState);
    Empty(DefaultBlendState);
    Empty(VertexFormat);
    Empty(DepthTarget);
    Empty(IndexBuffer);
    Empty(VertexStreams);
    Empty(Targets);
    Empty(ShaderResources);
    Empty(Samplers);
}

void _SDeviceStateSettings::StampBoundResources(int frame) const {
    for (int i = 0; i < std::min(TargetCount, MAX_TARGETS); ++i) {
        Stamp(Targets[i], frame);
    }
    Stamp(DepthTarget, frame);
    Stamp(RasterizerState, frame);
    Stamp(DepthStencilState, frame);
    Stamp(BlendState, frame);
    for (const auto& stage : Samplers) {
        for (const Slot<ASamplerState>& sampler : stage) {
            Stamp(sampler, frame);
        }
    }
}

} // namespace Vyr::Devices
