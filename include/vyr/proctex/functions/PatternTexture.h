#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// A geometric pattern with one element to each unit square. The elements take the background colour and
/// the lines and gaps between them the pattern colour.
class VYR_DEVICES_API PatternTexture : public ACompositeTexture<2> {
public:
    enum EType : int {
        Bricks = 0,
        Dots = 1,
        StaggeredDots = 2,
        Hexagons = 3,
        DiagonalGrid = 4,
        Crosses = 5,
        Custom = 6, ///< The brightness of the custom function.
    };

    PatternTexture();

    using ATextureFunction::Type;
    void Type(EType type) { mPattern = type; }

    /// Size and spacing set the proportion of element to gap. A size must be positive and a spacing not
    /// negative, or it is ignored.
    void Size(float size);
    void Spacing(float spacing);
    /// How far every other row of bricks is moved.
    void RowShift(float shift) { mRowShift = shift; }
    /// The width of the blur at edges; ignored unless 0 to 10.
    void Smooth(float width);

    /// White and transparent black at first. Null changes nothing.
    void PatternColor(ATextureFunction* function) { SetSlot(kPattern, function); }
    void BackgroundColor(ATextureFunction* function) { SetSlot(kBackground, function); }
    /// A third sub-texture while it is set; null removes it.
    void CustomFunction(ATextureFunction* function) { mCustomFunction = function; }

    int SubTextureCount() const override;
    ATextureFunction* SubTextureFunction(int index) const override;
    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    enum Slot { kPattern, kBackground, kCustom };

    float Mask(const vec3<float>& point) const;
    float BrickMask(vec2<float> uv) const;
    float DotMask(float distanceToCentre) const;
    float HexagonMask(const vec2<float>& uv) const;
    float DiagonalGridMask(const vec2<float>& uv) const;
    float CrossMask(const vec2<float>& uv) const;

    float GapShare() const { return mSpacing / (mSpacing + mSize); }
    /// Rises from 0 at 0 to 1 at the smoothing width.
    float Ramp(float x) const;

    EType mPattern = Bricks;
    AutoPtr<ATextureFunction, Atomic> mCustomFunction;
    float mSize = 1;
    float mSpacing = 0.2f;
    float mRowShift = 0.5f;
    float mSmooth = 0;
};

} // namespace Vyr::Devices
