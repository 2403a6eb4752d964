#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/foundation/TransformHelper.h"
#include "vyr/objects/Flags.h"
#include "vyr/objects/math/Vector.h"

#include <cstdint>

namespace Vyr::Devices {

class IIntersection;

/// What makes an element count as selected.
enum class ESelectionType : int {
    None = 0,
    Inside = 1,   ///< It lies wholly inside the region.
    Crossing = 2, ///< It crosses the region's outline; the type that goes with an open polygon.
    Touch = 3,    ///< Any part of it touches the region; the only type that points and rays collect.
};

/// What one hit stands for.
enum class ESelectionLevel : int {
    None = 0,
    Item = 1,
    Facet = 2,
    Edge = 4,
    Vertex = 8,
    ByPrimitive = 16, ///< Vertices of points, edges of lines, facets of triangles.
};

enum class ESelectionHint : std::uint32_t {
    None = 0,
    /// Only the nearest hit stays in the list. Below item level only points and rays honour it.
    NearestOnly = 1,
    /// A screen-space region measures hits from its centre, in normalised device coordinates.
    DistanceToCenter = 2,
};
VYR_FLAGS(ESelectionHint)

/// The space in which hits report their points.
enum class ESelectionOutput : std::uint32_t {
    NoPoint = 0,
    ObjectSpace = 1,
    WorldSpace = 2,
    ViewSpace = 3,
    ClipSpace = 4,
    ViewportSpace = 5,
    WindowSpace = 6,
    SpaceMask = 0xF,
};
VYR_FLAGS(ESelectionOutput)

/// What a hit callback is given. It holds the hit.
class VYR_DEVICES_API SelectionCBData {
public:
    SelectionCBData();
    SelectionCBData(IIntersection* hit, void* clientData);
    SelectionCBData(const SelectionCBData& other);
    SelectionCBData& operator=(const SelectionCBData& other);
    ~SelectionCBData();

    IIntersection* Intersection() const { return mIntersection; }
    void Intersection(IIntersection* hit);
    void* ClientCBData() const { return mClientData; }
    void ClientCBData(void* data) { mClientData = data; }

private:
    AutoPtr<IIntersection> mIntersection;
    void* mClientData = nullptr;
};

class SelectionCallbacks {
public:
    using Callback = bool (*)(SelectionCBData& data);

    /// Runs after each hit has been added, on the thread that added it and under no lock. Answering true
    /// marks the node as aborted; the primitives in hand are still finished.
    Callback OnHitCB() const { return mOnHit; }
    void OnHitCB(Callback callback) { mOnHit = callback; }
    /// For the host's scene walk to call.
    Callback OnMissingCB() const { return mOnMissing; }
    void OnMissingCB(Callback callback) { mOnMissing = callback; }
    void* ClientCBData() const { return mClientData; }
    void ClientCBData(void* data) { mClientData = data; }

private:
    Callback mOnHit = nullptr;
    Callback mOnMissing = nullptr;
    void* mClientData = nullptr;
};

/// The parameters of one selection query. The library only reads it, so threads may share it.
class VYR_DEVICES_API SelectionContext {
public:
    /// Back to the defaults, but for `IsHWPick`, `UpdatePickBuffer`, `MixedSelectionLevel` and the callbacks.
    void Reset();

    ESelectionType SelectionType() const { return mType; }
    void SelectionType(ESelectionType type) { mType = type; }
    /// The level of immediate hit tests. A geometry goes by the level of its node state.
    ESelectionLevel SelectionLevel() const { return mLevel; }
    void SelectionLevel(ESelectionLevel level) { mLevel = level; }
    ESelectionHint SelectionHint() const { return mHint; }
    void SelectionHint(ESelectionHint hint) { mHint = hint; }
    bool HasHint(ESelectionHint hint) const { return HasAny(mHint, hint); }
    SelectionCallbacks& SelectionCB() const { return mCallbacks; }

    /// The part of the view's depth range, 0 to 1, in which screen-space regions select.
    const vec2<float>& NearFarClips() const { return mNearFarClips; }
    void NearFarClips(const vec2<float>& clips) { mNearFarClips = clips; }
    bool IsCullBackFace() const { return mIsCullBackFace; }
    void IsCullBackFace(bool cull) { mIsCullBackFace = cull; }
    /// Whether a point or a ray settles for the first element that it finds.
    bool IsFirstHit() const { return mIsFirstHit; }
    void IsFirstHit(bool first) { mIsFirstHit = first; }

    /// @name The points of hits
    /// @{
    ESelectionOutput SelectionOutput() const { return mOutput; }
    void SelectionOutput(ESelectionOutput output) { mOutput = output; }
    /// -1 when no point is asked for.
    Utilities::ETransformSpace IntersectionPointSpace() const {
        return static_cast<Utilities::ETransformSpace>(static_cast<int>(OutputSpace()) - 1);
    }
    bool WantsPoints() const { return OutputSpace() != ESelectionOutput::NoPoint; }
    /// Whether points must be taken out of object space.
    bool WantsTransformedPoints() const { return OutputSpace() > ESelectionOutput::ObjectSpace; }
    /// Whether their transform ends in a division by w, as for clip, viewport and window space.
    bool WantsProjectedPoints() const { return HasAny(mOutput, ESelectionOutput::ClipSpace); }
    /// @}

    /// @name Kept for the host's scene walk and hardware picking
    /// @{
    float Tolerance() const { return mTolerance; }
    void Tolerance(float tolerance) { mTolerance = tolerance; }
    bool IsPerspective() const { return mIsPerspective; }
    void IsPerspective(bool perspective) { mIsPerspective = perspective; }
    bool IsHWPick() const { return mIsHWPick; }
    void IsHWPick(bool on) { mIsHWPick = on; }
    bool UpdatePickBuffer() const { return mUpdatePickBuffer; }
    void UpdatePickBuffer(bool update) { mUpdatePickBuffer = update; }
    bool AccessHWPickBuffer() const { return mAccessHWPickBuffer; }
    void AccessHWPickBuffer(bool access) { mAccessHWPickBuffer = access; }
    bool EnableOcclusion() const { return mEnableOcclusion; }
    void EnableOcclusion(bool enable) { mEnableOcclusion = enable; }
    bool MixedSelectionLevel() const { return mMixedSelectionLevel; }
    void MixedSelectionLevel(bool mixed) { mMixedSelectionLevel = mixed; }
    UString* CustomHWSelectionEffectInterfaceID() const { return mCustomEffectID; }
    void CustomHWSelectionEffectInterfaceID(UString* id) { mCustomEffectID = id; }
    /// @}

private:
    ESelectionOutput OutputSpace() const { return mOutput & ESelectionOutput::SpaceMask; }

    ESelectionType mType = ESelectionType::None;
    ESelectionLevel mLevel = ESelectionLevel::None;
    ESelectionHint mHint = ESelectionHint::None;
    ESelectionOutput mOutput = ESelectionOutput::NoPoint;
    float mTolerance = 0;
    vec2<float> mNearFarClips{0, 1};
    bool mIsPerspective = false;
    bool mIsCullBackFace = false;
    bool mIsFirstHit = false;
    bool mIsHWPick = false;
    bool mUpdatePickBuffer = true;
    bool mAccessHWPickBuffer = false;
    bool mEnableOcclusion = true;
    bool mMixedSelectionLevel = false;
    UString* mCustomEffectID = nullptr;
    mutable SelectionCallbacks mCallbacks;
};

} // namespace Vyr::Devices
