#pragma once

#include "vyr/draw/sampling/SamplePointSet.h"
#include "vyr/objects/math/Polyline.h"

#include <new>
#include <span>

namespace Vyr::Devices {

enum class EJitterMode { None = 0, Static = 1, Random = 2, Custom = 3 };

/// Offsets from the centre of a pixel, in pixels, with y upwards.
class VYR_DEVICES_API ISamplePattern2D : public IClone {
public:
    ISamplePattern2D* Clone() const override = 0;
    /// The index must be below `SampleCount`.
    virtual vec2<float> SampleOffset(int index) const = 0;
    virtual EJitterMode JitterMode() const = 0;
    virtual int SampleCount() const = 0;
};

/// 2, 4, 8 or 16 offsets, each in its own row and its own column of a grid over the pixel.
class VYR_DEVICES_API StaticSamplePattern2D : public ISamplePattern2D {
public:
    /// Any type but `Static` gives a warning and no samples. Any other count than those four stands for the
    /// nearest one below it, and at least 2.
    void Set(EJitterMode type, int count);

    StaticSamplePattern2D* Clone() const override { return new (std::nothrow) StaticSamplePattern2D(*this); }
    vec2<float> SampleOffset(int index) const override { return mOffsets[index]; }
    EJitterMode JitterMode() const override { return mType; }
    int SampleCount() const override { return static_cast<int>(mOffsets.size()); }

private:
    EJitterMode mType = EJitterMode::Static;
    std::span<const vec2<float>> mOffsets;
};

/// The first points of the Halton sequence in bases 2 and 3.
class VYR_DEVICES_API RandomSamplePattern2D : public ISamplePattern2D {
public:
    RandomSamplePattern2D();
    /// A copy has a clone of the set.
    RandomSamplePattern2D(const RandomSamplePattern2D& other) : mSet(other.mSet->Clone()) {}
    RandomSamplePattern2D& operator=(const RandomSamplePattern2D& other);

    void Generate(int count);

    RandomSamplePattern2D* Clone() const override { return new (std::nothrow) RandomSamplePattern2D(*this); }
    vec2<float> SampleOffset(int index) const override { return mSet->GetSample(index).Position() - 0.5f; }
    EJitterMode JitterMode() const override { return EJitterMode::Random; }
    int SampleCount() const override { return mSet->SampleCount(); }

private:
    AutoPtr<SamplePointSet<vec2<float>>> mSet;
};

/// The host's own offsets.
class VYR_DEVICES_API CustomSamplePattern2D : public ISamplePattern2D {
public:
    /// Copies them.
    void SetPoints(const vec2<float>* points, int count);

    CustomSamplePattern2D* Clone() const override { return new (std::nothrow) CustomSamplePattern2D(*this); }
    vec2<float> SampleOffset(int index) const override { return mPoints[index]; }
    EJitterMode JitterMode() const override { return EJitterMode::Custom; }
    int SampleCount() const override { return mPoints.Count(); }

private:
    Objects::Point2DList mPoints;
};

} // namespace Vyr::Devices
