#pragma once

#include "vyr/proctex/TextureFunction.h"

namespace Vyr::Devices {

/// A wall of tiles and grout on the unit square. Counts and gaps take effect at the next `StartEvaluation`.
class VYR_DEVICES_API TileTexture : public ACompositeTexture<2> {
public:
    /// The narrowest ramp between tile and grout.
    static constexpr float MINFILTERWIDTH = 1e-7f;
    /// The limits of the resulting colour.
    static constexpr vec4<float> WhiteTexture{1.0f};
    static constexpr vec4<float> BlackTexture{0.0f};

    TileTexture();

    /// Grey and black at first. Null changes nothing.
    void TileColor(ATextureFunction* function) { SetSlot(kTile, function); }
    void GroutColor(ATextureFunction* function) { SetSlot(kGrout, function); }

    void HorizontalCount(float count) { mCount.x = count; }
    void VerticalCount(float count) { mCount.y = count; }
    /// In hundredths of the unit square.
    void HorizontalGap(float gap) { mGap.x = gap; }
    void VerticalGap(float gap) { mGap.y = gap; }

    /// Both vary the brightness from tile to tile.
    void ColorVariance(float variance) { mColorVariance = variance; }
    void FadeVariance(float variance) { mFadeVariance = variance; }

    /// Every second row is moved by this plus half a tile; the default of 0.5 thus lines the rows up.
    void LineShift(float shift) { mLineShift = shift; }
    void RandomShift(float shift) { mRandomShift = shift; }
    /// From 0, no tile missing, to 100, all.
    void Holes(int holes) { mHoles = holes; }
    void RandomSeed(int seed) { mRandomSeed = seed; }
    void EdgeRoughness(float roughness) { mEdgeRoughness = roughness; }

    /// Makes the tiles of every `PerRow`-th row `ChangeRow` times as wide.
    void UseRowEdit(bool use) { mRowEdit.enabled = use; }
    void PerRow(int period) { mRowEdit.period = period; }
    void ChangeRow(float factor) { mRowEdit.factor = factor; }

    /// Makes the tiles of every `PerColumn`-th column `ChangeColumn` times as high. With both edits, only the
    /// tiles where such a row and such a column meet change.
    void UseColumnEdit(bool use) { mColumnEdit.enabled = use; }
    void PerColumn(int period) { mColumnEdit.period = period; }
    void ChangeColumn(float factor) { mColumnEdit.factor = factor; }

    bool IsTileable() const override { return true; }
    vec4<float> Evaluate(const vec3<float>& point) const override;
    bool CreateKey(StringBuilder& key) const override;

protected:
    void StartEvaluationImp(const vec2<int>& size, AVirtualDevice& device) override;

private:
    enum Slot { kTile, kGrout };

    struct Edit {
        bool enabled = false;
        float factor = 1;
        int period = 2;

        /// Whether the edit lets a tile in this row or column, counted from 1, be changed.
        bool Admits(float line) const;
    };

    void LayOutGrid();
    vec4<float> TileMixer(float u, float v, const vec4<float>& tile, const vec4<float>& grout) const;
    float TileFactor(float u, float v, float* tileId) const;
    bool IsHole(float tileId) const;

    vec2<float> mCount{4.0f};
    vec2<float> mGap{0.5f};
    float mColorVariance = 0;
    float mFadeVariance = 0.05f;
    float mLineShift = 0.5f;
    float mRandomShift = 0;
    int mHoles = 0;
    int mRandomSeed = 0;
    float mEdgeRoughness = 0;
    Edit mRowEdit;
    Edit mColumnEdit;

    vec2<float> mCellSize;
    vec2<float> mGapInCells;
};

} // namespace Vyr::Devices
