/*
 * Answers image requests with nothing: null where an image or its description is asked for, an
 * empty value for the colour and intensity estimates, and a count of zero for light directions.
 * Nothing is read or stored, so a test can derive from it and replace just the calls it exercises.
 */
#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/ImageHandler.h"

namespace Vyr::Devices {

/// An image handler that knows no file. A test overrides what it needs.
class BlindImageHandler : public IImageHandler, public NetObjectCountImpl<BlindImageHandler> {
public:
    // Yields a plain BlindImageHandler, so a subclass that adds behaviour loses it on cloning
    // unless it overrides this too.
    IClone* Clone() const override { return new BlindImageHandler; }
    ImageInfo* QueryImageInfo(const KString&) override { return nullptr; }
    IMemoryWrapper<void>* LoadImage(ImageDescription&, const KString&, int, int, int, EFormat) override {
        return nullptr;
    }
    IMemoryWrapper<void>* LoadTextureImage(ImageDescription&, const KString&, int, int, int, EFormat, bool,
                                           IImageFormatHandler*) override {
        return nullptr;
    }
    vec4<float> AverageColor(const ImageDescription&, const void*, bool) override { return {}; }
    vec3<float> ComputeIBLIntensity(const ImageDescription&, const void*, bool, vec3<float>*) override {
        return {};
    }
    // Writes to neither output array; the returned 0 says that they hold no directions.
    unsigned ComputeIBLLightDirections(const ImageDescription&, const void*, vec3<float>*, vec3<float>*,
                                       unsigned) override {
        return 0;
    }
};

} // namespace Vyr::Devices
