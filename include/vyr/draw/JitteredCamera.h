#pragma once

#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/sampling/SamplePattern.h"

#include <variant>

namespace Vyr::Devices {

/// A camera that shifts its picture by a fraction of a pixel. A host that draws the view once for each sample
/// of the pattern, and averages the frames, gets it anti-aliased:
///
///     for (int i = 0; i < camera.SampleCount(); ++i) {
///         camera.CurrentSampleIndex(i);
///         camera.Activate(context);
///         DrawAndAccumulate();
///     }
class VYR_DEVICES_API JitteredCamera : public ARenderCamera, public NetObjectCountImpl<JitteredCamera> {
public:
    VYR_OBJECT(JitteredCamera, ARenderCamera, L"JitteredCamera")

    JitteredCamera() = default;
    JitteredCamera(SharedMatrix* view, SharedMatrix* projection) : ARenderCamera(view, projection) {}
    /// A copy has a pattern of its own, and shares the jittered projection.
    JitteredCamera* Clone() const override;

    /// `Static` takes a count of 2, 4, 8 or 16. Only `Custom` reads the points, and copies them.
    void SetJitterMode(EJitterMode mode, int count = 0, const vec2<float>* points = nullptr);
    EJitterMode JitterMode() const;
    /// 1 without jitter.
    int SampleCount() const;

    /// An index outside the pattern wraps around, so a frame counter will do.
    int CurrentSampleIndex() const { return mCurrentSampleIndex; }
    void CurrentSampleIndex(int index) { mCurrentSampleIndex = index; }
    /// In pixels, with y upwards.
    vec2<float> SampleOffset() const;

    /// Needs the viewport. Unlike other cameras it gives the context no locale, no double precision and no
    /// handedness. Each call rewrites the one projection matrix that it hands out.
    void Activate(ADrawContext& context) override;

private:
    const ISamplePattern2D* ActivePattern() const;

    AutoPtr<SharedMatrix> mJitteredProjection = new SharedMatrix;
    std::variant<std::monostate, StaticSamplePattern2D, RandomSamplePattern2D, CustomSamplePattern2D>
        mPattern;
    int mCurrentSampleIndex = 0;
};

} // namespace Vyr::Devices
