#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// Cells around random points in space, after Worley, "A Cellular Texture Basis Function" (1996). The colour
/// goes from that of the cell, white, through a first division colour, grey, to a second, black. It is
/// always opaque.
class VYR_DEVICES_API CellularTexture : public ACompositeTexture<3> {
public:
    CellularTexture();

    /// Null changes nothing.
    void CellTexture(ATextureFunction* function) { SetSlot(kCell, function); }
    void Div1Texture(ATextureFunction* function) { SetSlot(kDivision1, function); }
    void Div2Texture(ATextureFunction* function) { SetSlot(kDivision2, function); }

    /// 0 gives round cells, from the nearest point; anything else gives chips, from the two nearest.
    void Type(int type) { mCellType = type; }
    using ATextureFunction::Type;

    /// How much the brightness differs from cell to cell, in percent either way.
    void Variation(float variation) { mVariation = variation; }
    void Size(float size) { mSize = size; }
    /// The squared distance over which the cell value goes from 0 to 1.
    void Spread(float spread) { mSpread = spread; }

    /// The cell values at which the three colours are pure.
    void Low(float value) { mLow = value; }
    void Mid(float value) { mMid = value; }
    void High(float value) { mHigh = value; }

    /// Sums up to 25 octaves, each (2 - roughness) times as fine and as weak as the one before.
    void Fractal(bool fractal) { mFractal = fractal; }
    void Iterations(float iterations) { mIterations = iterations; }
    void Roughness(float roughness) { mRoughness = roughness; }

    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    enum Slot { kCell, kDivision1, kDivision2 };

    float SpreadModified() const { return mCellType == 0 ? mSpread : mSpread / 2; }
    float RoughModified() const { return 2 - mRoughness; }

    /// The `count` smallest squared distances to feature points, ascending, and those points' identifiers.
    static void CellFunction(const vec3<float>& p, int count, float* distances, int* ids);
    static void FractalCellFunction(const vec3<float>& p, float iterations, float rough, int count,
                                    float* distances, int* ids);
    vec3<float> CellColor(const vec3<float>& point, int id) const;

    int mCellType = 0;
    float mVariation = 0;
    float mSize = 1;
    float mSpread = 0.5f;
    float mLow = 0;
    float mMid = 0.5f;
    float mHigh = 1;
    bool mFractal = false;
    float mIterations = 3;
    float mRoughness = 0;
};

} // namespace Vyr::Devices
