#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Fine specks of the first colour on the second, like granite.
class VYR_DEVICES_API SpeckleTexture : public ATwoColorTexture {
public:
    SpeckleTexture();

    /// Raised to 1.5 if smaller, although a new texture has size 1.
    void Size(float size) { mSize = Max(size, 1.5f); }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    static constexpr int kOctaves = 6;

    static float SpeckleFactor(const vec3<float>& q);

    float mSize = 1;
};

} // namespace Vyr::Devices
