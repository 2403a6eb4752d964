/*
 * Draws tiles with grout between them. `TileMixer` gets two things from `TileFactor`, the share of
 * tile at the point and a number that identifies the tile; it shades the tile by noise taken from
 * that number and fills the rest with grout. `LayOutGrid` derives the cell size and the gap in
 * cells from the settings, and it runs again at the start of an evaluation so that `TileFactor`
 * works with current values.
 */
#include "vyr/proctex/functions/TileTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

namespace Vyr::Devices {
namespace {

/// How much of a filter of the given width lies on the tile, at `position` within a cell that has `gap` of
/// grout on either side.
float Coverage(float position, float gap, float width) {
    // A filter at least as wide as a cell gets the average: 0.8 for a gap of 0.1.
    if (width >= 1) {
        return 1 - 2 * gap;
    }
    const auto rampEndingAt = [&](float edge) {
        const float start = edge - width;
        return Clamp((position - start) / (edge - start), 0, 1);
    };
    // With a gap of 0.1 and a width of 0.05, position 0.08 is 0.6 of the way up the ramp from 0.05
    // to 0.1.
    const float entered = Min(Max(rampEndingAt(gap), Max(1 - gap / width, 0.0f)), 1.0f);
    // The grout between two tiles is two gaps wide, so a wider filter loses no more than that
    // share.
    return entered - Min(rampEndingAt(1 - gap), 2 * gap / width);
}

vec2<float> Roughen(const vec2<float>& uv, const vec2<float>& cell, float roughness) {
    constexpr float kBumpsPerCell = 17;
    const vec2<float> bump = cell / kBumpsPerCell;
    return uv + vec2(Noise2(uv / bump), Noise2(uv.yx() / bump)) * (roughness * 0.001f);
}

} // namespace

TileTexture::TileTexture()
    : ACompositeTexture(VYR_NAME(L"Tile"), ETextureFunctionType::Texture2D,
                        {{{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}}}) {
    InitNoiseTables();
    LayOutGrid();
}

void TileTexture::LayOutGrid() {
    const vec2<float> gap = mGap * 0.01f;
    // Besides the tiles there is room for one more gap: a count of 4 and a gap of 5 give 1 / 4.05,
    // and a gap of 0.2025 in cells.
    mCellSize = 1 / (gap + mCount);
    mGapInCells = gap / mCellSize;
}

void TileTexture::StartEvaluationImp(const vec2<int>&, AVirtualDevice&) {
    LayOutGrid();
}

bool TileTexture::Edit::Admits(float line) const {
    // Lines are counted from 1, as the caller adds 1: a period of 3 admits 3, 6 and 9. A disabled
    // edit admits everything, which leaves the decision to the other one.
    return !enabled ||
           (std::trunc(FlooredMod(line, static_cast<float>(period))) == 0 && (period == 1 || line != 1));
}

float TileTexture::TileFactor(float u, float v, float* tileId) const {
    vec2<float> cell = mCellSize;
    float idScale = 1; // Keeps edited tiles from taking the colours of their neighbours.
    // With both edits enabled, the size changes just where an admitted row meets an admitted
    // column. The row's factor scales the width of a tile and the column's factor its height.
    if (mRowEdit.Admits(std::floor(v / cell.y) + 1) && mColumnEdit.Admits(std::floor(u / cell.x) + 1)) {
        cell *= vec2(mRowEdit.enabled ? mRowEdit.factor : 1, mColumnEdit.enabled ? mColumnEdit.factor : 1);
        // The row's factor, although for a column's edit: baked pixels depend on it.
        if (mColumnEdit.enabled && mRowEdit.factor > 0 && mRowEdit.factor != 1) {
            idScale = 1 - mRowEdit.factor;
        }
    }

    const vec2<float> rough = Roughen({u, v}, cell, mEdgeRoughness);
    const float filterWidth =
        Max(std::abs(std::trunc(rough.y)) + std::abs(std::trunc(rough.x)), MINFILTERWIDTH);
    const auto seed = static_cast<float>(mRandomSeed);

    const float y = rough.y / cell.y;
    // The row has to be known before `x`, because the random shift is drawn once per row.
    const float row = std::floor(y);
    float x = (Noise1(row + 0.5f + seed) - 0.5f) * mRandomShift + rough.x / cell.x;
    if (FlooredMod(y * 0.5f, 1) > 0.5f) {
        x += mLineShift + 0.5f;
    }
    const float column = std::floor(x);

    // The tile that the right edge cuts off is the one that continues at the left.
    const float columns = 1 / cell.x;
    // With 4.05 columns, column 4 is the cut one and takes the number of column 0, so both parts
    // get the same shade and are holes together.
    const float wrappedColumn = column == std::trunc(columns) ? 0 : column;
    *tileId = seed + (wrappedColumn + columns) * idScale * (row + 1) + 0.5f;

    // The number is stored before this return because `TileMixer` reads it for holes too.
    if (IsHole(*tileId)) {
        return 0;
    }
    return Coverage(x - column, mGapInCells.x, filterWidth / cell.x) *
           Coverage(y - row, mGapInCells.y, filterWidth / cell.y);
}

bool TileTexture::IsHole(float tileId) const {
    constexpr int kAllHoles = 100;
    if (mHoles <= 0 || mHoles == kAllHoles) {
        return mHoles == kAllHoles;
    }
    const float noise = Noise1(tileId);
    const float chance = noise < 0 ? noise * noise : noise;
    // At 4 the bar is 0.2: noise of 0.3 makes a hole, while -0.3 counts as 0.09 and does not.
    return chance >= 1 / (static_cast<float>(mHoles) + 1);
}

vec4<float> TileTexture::TileMixer(float u, float v, const vec4<float>& tile,
                                   const vec4<float>& grout) const {
    float tileId = 0;
    const float coverage = TileFactor(u, v, &tileId);
    const float noise = Noise1(tileId);
    // Brightness and fade share one noise value and so move together: -0.4 with both variances at
    // 0.5 gives 0.8 twice, or 0.64 in all.
    const float brightness = Max(0.0f, 1 + noise * mColorVariance);
    const float fade = Max(0.0f, 1 + noise * mFadeVariance);
    return tile * brightness * fade * coverage + grout * (1 - coverage);
}

vec4<float> TileTexture::Evaluate(const vec3<float>& point) const {
    const vec2<float> unwrapped = ToFunctionSpace(point).xy();
    if (IsClipped(unwrapped)) {
        return {};
    }
    const auto [u, v] = WrapToUnitSquare(unwrapped);
    return Clamp(TileMixer(u, v, SlotColor(kTile, point), SlotColor(kGrout, point)), BlackTexture,
                 WhiteTexture);
}

bool TileTexture::CreateKey(StringBuilder& key) const {
    // Subtracting the mapped origin cancels a constant offset and leaves the scale of the mapping.
    const vec3<float> diagonal = ToFunctionSpace({1, 1, 0}) - ToFunctionSpace({});
    return WriteKey(key, *this, diagonal.x, diagonal.y, mCount.x, mCount.y, mColorVariance, mFadeVariance,
                    mGap.y, mGap.x, mLineShift, mRandomShift, mHoles, mRandomSeed, mEdgeRoughness,
                    int{mRowEdit.enabled}, mRowEdit.factor, mRowEdit.period, int{mColumnEdit.enabled},
                    mColumnEdit.factor, mColumnEdit.period);
}

} // namespace Vyr::Devices
