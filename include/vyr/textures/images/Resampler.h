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

#define VYR_RESAMPLER(Class)                                                                               \
    class VYR_DEVICES_API Class : public IImageResampler {                                                 \
    public:                                                                                                \
        bool Resample(const void* source, const vec2<int>& sourceSize, int sourcePitch, int bytesPerPixel, \
                      EChannelType channelType, void* destination, const vec2<int>& destinationSize,       \
                      int destinationPitch) override;                                                      \
    }

/// Copies the source pixel whose index is nearest.
VYR_RESAMPLER(ScaleResampler);
/// Copies the source pixel at or before the sample point.
VYR_RESAMPLER(NearestNeighborResampler);
/// Blends four source pixels; 8-bit channels with 8-bit weights, which darken by up to two steps.
VYR_RESAMPLER(BILINEARResampler);
/// Filters with the cubic of Mitchell and Netravali (1988), B = C = 1/3, mirroring at the edges.
VYR_RESAMPLER(MitchellResampler);

#undef VYR_RESAMPLER

} // namespace Vyr::Utilities
