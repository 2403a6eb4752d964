#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Two by two squares on the unit square; the one at the origin takes the second colour.
class VYR_DEVICES_API CheckerTexture : public ATwoColorTexture {
public:
    CheckerTexture();

    /// The width of a box filter over the edges; ignored unless 0 to 10.
    void Soften(float width);

    bool IsTileable() const override { return true; }
    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    float mSoften = 0;
};

} // namespace Vyr::Devices
