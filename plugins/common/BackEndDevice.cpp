/*
 * Records what is bound to a device and notes which groups of bindings have changed. The setters
 * compare a new value with the one in mBound and raise a flag in mChanged; they make no native
 * calls themselves. A root device gets its native device, caches and default states from
 * Initialize, whereas a per-thread device shares its parent's enumerator and parameters and
 * creates only its own states and FX maps.
 */
#include "common/BackEndDevice.h"

#include "common/BackEndEnumerator.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectMaps.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/Target.h"

#include <algorithm>

namespace Vyr::Devices {

namespace {

using Bound = _SDeviceStateSettings;

/// The cache's instance of a state with every field at its default.
template <class State>
State* AcquireDefault(AVirtualDevice& device) {
    // Only describes the state that is wanted. The AutoPtr drops this reference on return, and the
    // result may be another object that the cache already had.
    const AutoPtr<State> state = new State(device.VyrDevice());
    return static_cast<State*>(AcquireRenderState(&device, state.Get()));
}

/// Null for a stage or a unit that the table has no slot for.
template <class Table>
auto* SlotOf(Table& table, EShaderType stage, int unit) {
    // Row 0 is the vertex stage. An earlier stage or a negative unit wraps to a huge number, so
    // the upper bounds below refuse it as well.
    const auto row = static_cast<std::size_t>(ToBits(stage) - ToBits(EShaderType::Vertex));
    const auto column = static_cast<std::size_t>(unit);
    return row < table.size() && column < table[row].size() ? &table[row][column] : nullptr;
}

} // namespace

// Life cycle

BackEndDevice::BackEndDevice(UString* className, int maxSampleCount)
    : mEnumerator(std::make_shared<BackEndEnumerator>(className, maxSampleCount)) {
    Name(className);
}

// Takes only the enumerator and the name. Parameters and bindings are not copied, so the new
// device needs its own Initialize.
BackEndDevice::BackEndDevice(const BackEndDevice& prototype)
    : AVirtualDevice(), mEnumerator(prototype.mEnumerator) {
    Name(prototype.Name());
}

// The parent must have been initialized: its parameters are shared as they are now, and neither
// the native device nor the caches are created here.
BackEndDevice::BackEndDevice(BackEndDevice* parent, int threadIndex)
    : AVirtualDevice(parent, threadIndex),
      mEnumerator(parent->mEnumerator),
      mParameters(parent->mParameters) {
    Name(parent->Name());
    mFormatDesc = parent->mFormatDesc;
    CreateDeviceObjects();
}

BackEndDevice::~BackEndDevice() = default;

UString* BackEndDevice::SuperClass() const {
    return DeviceNames::BackEnds();
}

void BackEndDevice::EnumerateSettings(IQualifyDeviceHandler* qualifier, DeviceSettingsList* settings) {
    DeviceSettingsList offered;
    mEnumerator->EnumerateAdapter(0, offered);
    for (DeviceSettingsDesc* setting : offered) {
        // Ownership passes to the caller's list only when Add succeeds. A setting that is
        // disqualified or not added is deleted here.
        if ((qualifier && !qualifier->QualifySetting(*setting)) || !settings->Add(setting)) {
            delete setting;
        }
    }
}

bool BackEndDevice::Initialize(ACreationParameters* parameters) {
    mParameters = std::make_shared<ACreationParameters>(*parameters);
    if (!CreateNativeDevice()) {
        return false;
    }
    // The caches must come first, because the default states are acquired from them.
    CreateCaches();
    CreateDeviceObjects();
    return true;
}

/// What each device, root or per-thread, has for itself.
void BackEndDevice::CreateDeviceObjects() {
    // The bound state and the default start as one object, so setting null right afterwards
    // changes nothing and raises no flag.
    mBound.RasterizerState = mBound.DefaultRasterizerState = AcquireDefault<ARasterizerState>(*this);
    mBound.DepthStencilState = mBound.DefaultDepthStencilState = AcquireDefault<ADepthStencilState>(*this);
    mBound.BlendState = mBound.DefaultBlendState = AcquireDefault<ABlendState>(*this);
    CreateFXCaches(mFXHashMap, mFXBufferHashMap, mFXSourceHashMap);
}

void BackEndDevice::ReleaseDeviceObjects() {
    ReleaseBindings();
    mBound.TargetCount = mBound.VertexStreamCount = mBound.OutputStreamCount = 0;
    mClipPlanes.Reset();
    // Whatever is bound next has to be applied in full, even where it equals the old value.
    mChanged = EBindings::All;

    // Clear the caches while their maps still exist; the exchanges then leave null pointers rather
    // than dangling ones.
    ClearFXCaches();
    delete std::exchange(mFXHashMap, nullptr);
    delete std::exchange(mFXBufferHashMap, nullptr);
    delete std::exchange(mFXSourceHashMap, nullptr);
}

void BackEndDevice::DestroyDevice() {
    // Cached objects are let go while the native device is still there.
    ReleaseCaches();
    DestroyNativeDevice();
}

// Bindings

template <class Slot, class Value>
void BackEndDevice::Bind(Slot& slot, const Value& value, EBindings group, bool force) {
    // Flags are only added, so several changes to a group between two uses cost one update. With
    // force the group is marked even if the value is equal.
    if (force || slot != value) {
        slot = value;
        mChanged |= group;
    }
}

void BackEndDevice::SetRasterizerState(ARasterizerState* state, bool force) {
    // Null stands for the default state, here and in the next two setters, so the slot does not
    // become null through them.
    Bind(mBound.RasterizerState, state ? state : DefaultRasterizerState(), EBindings::RasterizerState, force);
}

void BackEndDevice::SetDepthStencilState(ADepthStencilState* state, bool force) {
    Bind(mBound.DepthStencilState, state ? state : DefaultDepthStencilState(), EBindings::DepthStencilState,
         force);
}

void BackEndDevice::SetBlendState(ABlendState* state, bool force) {
    Bind(mBound.BlendState, state ? state : DefaultBlendState(), EBindings::BlendState, force);
}

void BackEndDevice::SetSamplerState(EShaderType stage, int unit, ASamplerState* state, bool force) {
    // Null is stored as it is, without a default, and a stage or unit out of range is silently
    // ignored.
    if (auto* slot = SlotOf(mBound.Samplers, stage, unit)) {
        Bind(*slot, state, EBindings::Samplers, force);
    }
}

void BackEndDevice::SetShaderResource(EShaderType stage, int unit, IBaseRaster* raster, bool force) {
    if (auto* slot = SlotOf(mBound.ShaderResources, stage, unit)) {
        Bind(*slot, raster, EBindings::ShaderResources, force);
    }
}

void BackEndDevice::SetClipPlanes(XPlaneSet<float>* planes, ADrawContext&) {
    // The same set may hold other planes by now.
    Bind(mClipPlanes, planes, EBindings::ClipPlanes, /*force=*/planes != nullptr);
}

void BackEndDevice::SetViewport(const _Box2* viewport) {
    // Null only clears the flag and keeps the old rectangle. Setting that same rectangle again
    // still marks the group, because the flag flips back.
    Bind(mHasViewport, viewport != nullptr, EBindings::Viewport);
    if (viewport) {
        Bind(mBound.Viewport, *viewport, EBindings::Viewport);
    }
}

void BackEndDevice::SetDepthRange(const vec2<float>& range) {
    // Shares the viewport's group, so a new depth range marks the viewport as changed too.
    Bind(mBound.DepthRange, std::array{range.x, range.y}, EBindings::Viewport);
}

void BackEndDevice::SetScissorRect(const _Box2* rectangle) {
    Bind(mHasScissorRect, rectangle != nullptr, EBindings::ScissorRect);
    if (rectangle) {
        Bind(mBound.ScissorRect, *rectangle, EBindings::ScissorRect);
    }
}

bool BackEndDevice::SetTargets(int count, ATarget* const* targets, ATarget* depthTarget, bool force,
                               bool unbindAsResources) {
    if (count > Bound::MAX_TARGETS ||
        !AVirtualDevice::SetTargets(count, targets, depthTarget, force, unbindAsResources)) {
        return false;
    }
    // A target that moves to another slot may have no reference but that of the slot it leaves.
    const auto previous = mBound.Targets;
    // Runs over all slots to empty those from count on. When targets A, B become B, A, slot 0
    // drops A before slot 1 takes it; the copy above keeps A alive meanwhile.
    for (int i = 0; i < Bound::MAX_TARGETS; ++i) {
        Bind(mBound.Targets[i], i < count ? targets[i] : nullptr, EBindings::Targets);
    }
    Bind(mBound.TargetCount, count, EBindings::Targets);
    // Forcing this one slot is enough, since the flag covers the whole group.
    Bind(mBound.DepthTarget, depthTarget, EBindings::Targets, force);
    return true;
}

ATarget* BackEndDevice::Target(int index) const {
    return index >= 0 && index < mBound.TargetCount ? mBound.Targets[index].Get() : nullptr;
}

bool BackEndDevice::SetVertexFormat(AVertexFormat* format, bool force) {
    Bind(mBound.VertexFormat, format, EBindings::VertexFormat, force);
    return true;
}

bool BackEndDevice::SetVertexBuffers(int count, AVertexBuffer* const* buffers, const unsigned* offsets) {
    if (count < 0 || count > Bound::MAX_VERTEX_STREAMS) {
        return false;
    }
    // A mesh drawn again binds what it bound the last time.
    bool held = count == mBound.VertexStreamCount && buffers;
    for (int i = 0; held && i < count; ++i) {
        const std::optional<unsigned>& offset = mBound.VertexStreamOffsets[i];
        // Offsets that were not given are kept as nullopt, which differs from a given offset of 0.
        held = mBound.VertexStreams[i].Get() == buffers[i] && offset.has_value() == (offsets != nullptr) &&
               (!offsets || *offset == offsets[i]);
    }
    if (held) {
        return true;
    }
    // Going from three streams to one must also empty streams 1 and 2, so the loop needs the old
    // count, which is replaced only afterwards.
    for (int i = 0; i < std::max(count, mBound.VertexStreamCount); ++i) {
        const bool given = i < count && buffers;
        Bind(mBound.VertexStreams[i], given ? buffers[i] : nullptr, EBindings::VertexBuffers);
        Bind(mBound.VertexStreamOffsets[i], given && offsets ? std::optional(offsets[i]) : std::nullopt,
             EBindings::VertexBuffers);
    }
    Bind(mBound.VertexStreamCount, count, EBindings::VertexBuffers);
    return true;
}

AVertexBuffer* BackEndDevice::BoundVertexBuffer(int stream) const {
    return stream >= 0 && stream < mBound.VertexStreamCount ? mBound.VertexStreams[stream].Get() : nullptr;
}

bool BackEndDevice::SetIndexBuffer(AIndexBuffer* buffer) {
    Bind(mBound.IndexBuffer, buffer, EBindings::IndexBuffer);
    return true;
}

void BackEndDevice::SetOutputStreamBuffers(int count, IBuffer* const* buffers, const unsigned*) {
    // A count that is too large is cut to the maximum, where SetVertexBuffers would refuse it; a
    // null array unbinds everything.
    mBound.OutputStreamCount = buffers ? std::clamp(count, 0, Bound::MAX_OUTPUT_STREAMS) : 0;
    for (int i = 0; i < Bound::MAX_OUTPUT_STREAMS; ++i) {
        // A buffer that is not an AVertexBuffer leaves its slot null, though the count still
        // includes it.
        AVertexBuffer* buffer =
            i < mBound.OutputStreamCount ? dynamic_cast<AVertexBuffer*>(buffers[i]) : nullptr;
        Bind(mBound.OutputStreams[i], buffer, EBindings::OutputStreams);
    }
}

IBuffer* BackEndDevice::OutputStreamBuffer(int index) const {
    // Null may therefore also come from an index within the count.
    return index >= 0 && index < mBound.OutputStreamCount ? mBound.OutputStreams[index].Get() : nullptr;
}

} // namespace Vyr::Devices
