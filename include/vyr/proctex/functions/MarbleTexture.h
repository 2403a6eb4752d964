#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Noisy bands across the x axis: veins of the first colour in stone of the second.
class VYR_DEVICES_API MarbleTexture : public ATwoColorTexture {
public:
    /// The units of the marble's own space that one size spans.
    static constexpr float FACT = 500.0f;

    MarbleTexture();

    void Size(float size) { mSize = size; }
    /// Scales the ramp that is cut into bands: a larger value gives more and narrower veins.
    void Width(float width) { mWidth = width; }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    float MarbleFactor(const vec3<float>& q) const;

    float mSize = 1;
    float mWidth = 0.025f;
};

} // namespace Vyr::Devices
