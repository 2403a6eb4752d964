#pragma once

#include "vyr/proctex/TextureFunction.h"
#include "vyr/system/ImageHandler.h"

#include <memory>

namespace Vyr::Devices {

/// An image file on the unit square, its first row at v = 1. Each run loads it anew at the size being
/// filled and takes the nearest texel. Outside a run, or without a loadable file, it is opaque black.
class VYR_DEVICES_API ImageTexture : public ATextureFunction {
public:
    /// The limits of a sampled colour.
    static constexpr vec4<float> BlackColor{0.0f};
    static constexpr vec4<float> WhiteColor{1.0f};

    ImageTexture();

    void Filename(UString* name) { mFilename = name; }
    /// An inverted image is also opaque.
    void Invert(bool invert) { mInvert = invert; }
    /// Multiplies the colour before it is limited and inverted.
    void RGBAmount(const vec3<float>& amount) { mRGBAmount = amount; }

    bool IsTileable() const override { return true; }
    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

protected:
    void StartEvaluationImp(const vec2<int>& size, AVirtualDevice& device) override;
    void EndEvaluationImp() override;

private:
    /// Pixels belong to the run that loaded them: a copy of the texture has none.
    struct LoadedPixels {
        std::unique_ptr<IMemoryWrapper<void>, CallDelete> block;

        LoadedPixels() = default;
        LoadedPixels(const LoadedPixels&) {}
        LoadedPixels& operator=(const LoadedPixels&) {
            block.reset();
            return *this;
        }
    };

    vec4<float> Sample(const vec2<float>& uv) const;

    ImageDescription mDescription;
    UString* mFilename = nullptr;
    LoadedPixels mPixels;
    bool mInvert = false;
    vec3<float> mRGBAmount{1.0f};
};

} // namespace Vyr::Devices
