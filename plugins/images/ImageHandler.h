#pragma once

#include "vyr/system/ImageHandler.h"

namespace Vyr::Devices {

/// Reads PNG, JPEG, OpenEXR, Radiance and DDS files. It has no state, so any thread may call it.
///
/// Block-compressed pixels are handed on only as they are stored. Image-based lighting is not analysed.
class ImageHandler final : public IImageHandler {
public:
    ImageHandler();
    ImageHandler(const ImageHandler&) = delete;
    ImageHandler& operator=(const ImageHandler&) = delete;
    ~ImageHandler() override;

    /// The system never deletes the handler that it gets from the factory, so the plug-in does as it goes.
    static void DeleteAll();

    ImageHandler* Clone() const override { return new ImageHandler; }

    ImageInfo* QueryImageInfo(const KString& file) override;
    /// A cube comes as its six faces, one after the other. The depth of a volume cannot be changed.
    IMemoryWrapper<void>* LoadImage(ImageDescription& description, const KString& file, int width, int height,
                                    int depth, EFormat format) override;
    /// With `twoDimensional`, only the first face or slice is loaded.
    IMemoryWrapper<void>* LoadTextureImage(ImageDescription& description, const KString& file, int width,
                                           int height, int depth, EFormat format, bool twoDimensional,
                                           IImageFormatHandler* formatHandler) override;

    vec4<float> AverageColor(const ImageDescription& description, const void* pixels, bool srgb) override;
    vec3<float> ComputeIBLIntensity(const ImageDescription& description, const void* pixels, bool srgb,
                                    vec3<float>* direction) override;
    unsigned ComputeIBLLightDirections(const ImageDescription& description, const void* pixels,
                                       vec3<float>* directions, vec3<float>* colors, unsigned count) override;
};

} // namespace Vyr::Devices
