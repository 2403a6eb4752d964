#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Utilities {

/// What each channel of a pixel is stored as.
enum class EChannelType {
    Unsupported = 0,
    UInt8 = 1,
    SInt8 = 2,
    UInt16 = 3,
    SInt16 = 4,
    UInt32 = 5,
    SInt32 = 6,
    Float16 = 7,
    Float32 = 8
};

enum class EImageFilterType { NearestNeighbor = 0, Mitchell = 1, Bilinear = 2 };

/// Scales an image in system memory into the caller's buffer.
class VYR_DEVICES_API IImageResampler {
public:
    virtual ~IImageResampler() = default;

    /// Pitches are in bytes. Channels other than `UInt8` and `Float32` are refused with a warning.
    virtual bool Resample(const void* source, const vec2<int>& sourceSize, int sourcePitch, int bytesPerPixel,
                          EChannelType channelType, void* destination, const vec2<int>& destinationSize,
                          int destinationPitch) = 0;
};

/// The library's resamplers, which differ only in how they weigh the source's pixels.
class VYR_DEVICES_API AImageResampler : public IImageResampler {
public:
    bool Resample(const void* source, const vec2<int>& sourceSize, int sourcePitch, int bytesPerPixel,
                  EChannelType channelType, void* destination, const vec2<int>& destinationSize,
                  int destinationPitch) override;

protected:
    enum class EKernel { Rounded, Truncated, Bilinear, Mitchell };

    explicit AImageResampler(EKernel kernel) : mKernel(kernel) {}

private:
    EKernel mKernel;
};

/// Copies the source pixel whose index is nearest.
class VYR_DEVICES_API ScaleResampler : public AImageResampler {
public:
    ScaleResampler() : AImageResampler(EKernel::Rounded) {}
};

/// Copies the source pixel at or before the sample point.
class VYR_DEVICES_API NearestNeighborResampler : public AImageResampler {
public:
    NearestNeighborResampler() : AImageResampler(EKernel::Truncated) {}
};

/// Blends four source pixels; 8-bit channels with 8-bit weights, which darken by up to two steps.
class VYR_DEVICES_API BILINEARResampler : public AImageResampler {
public:
    BILINEARResampler() : AImageResampler(EKernel::Bilinear) {}
};

/// Filters with the cubic of Mitchell and Netravali (1988), B = C = 1/3, mirroring at the edges.
class VYR_DEVICES_API MitchellResampler : public AImageResampler {
public:
    MitchellResampler() : AImageResampler(EKernel::Mitchell) {}
};

} // namespace Vyr::Utilities
