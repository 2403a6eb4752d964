/*
 * Colours points by their distance to feature points scattered pseudo-randomly over a lattice of
 * unit cubes. `Evaluate` scales the point, gets the nearest distances from one search or from a
 * sum of octaves, and turns them into a value that picks between the cell colour and two division
 * colours. The scatter comes from a constant table indexed by the noise lattice hash, so the same
 * cube yields the same points on every visit.
 */
#include "vyr/proctex/functions/CellularTexture.h"

#include "proctex/TextureMath.h"
#include "vyr/proctex/Noise.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// Sizes the local arrays here, so no caller may ask for a larger count.
constexpr int kMaxNeighbours = 2;
constexpr int kMaxPointsInCube = 8;
constexpr int kRandomCount = 10000;

struct CellularTables {
    /// The cumulative Poisson distribution of the number of points in a cube.
    std::array<float, kMaxPointsInCube + 1> CellularPointCountCdf;
    /// From 0 to 1.
    std::array<float, kRandomCount> CellularRandomValues;
};

constexpr CellularTables InitCellularTables() {
    constexpr double kMeanPoints = 3, kExpOfMean = 20.08553629;
    CellularTables tables{};
    float sum = 0;
    double power = 1, factorial = 1;
    for (int k = 0; k <= kMaxPointsInCube; ++k) {
        // The chance of k points is 3^k / (e^3 * k!). For k = 0 and 1 that is about 0.050 and
        // 0.149, so the table begins 0.050, 0.199.
        sum += static_cast<float>(power / (kExpOfMean * factorial));
        tables.CellularPointCountCdf[k] = sum;
        power *= kMeanPoints;
        factorial *= k + 1;
    }
    TableRandom random(1);
    for (float& value : tables.CellularRandomValues) {
        // Dividing by the largest result lets 1 itself occur, unlike `NextUnit`.
        value = static_cast<float>(random.Next()) / TableRandom::kMax;
    }
    return tables;
}

constexpr CellularTables kTables = InitCellularTables();

/// The nearest feature points found so far, by ascending squared distance.
struct NearestPoints {
    // The arrays belong to the caller and must hold at least one entry, filled with large
    // distances before the first offer.
    int count;
    float* distances;
    int* ids;

    float Farthest() const { return distances[count - 1]; }

    void Offer(float distance, int id) {
        // Turns away ties and NaN too, so the earlier of two equal points stays.
        if (!(distance < Farthest())) {
            return;
        }
        int slot = count - 1;
        // Moves farther points down one slot, and the last falls out: offering 2 to the distances
        // 1 and 4 leaves 1 and 2.
        for (; slot > 0 && distances[slot - 1] > distance; --slot) {
            distances[slot] = distances[slot - 1];
            ids[slot] = ids[slot - 1];
        }
        distances[slot] = distance;
        ids[slot] = id;
    }
};

void AddCubeFeaturePoints(const vec3<float>& cube, const vec3<float>& p, NearestPoints& nearest) {
    // Three table entries of 9 bits each make 27 bits, so the hash is never negative and its
    // remainder is a valid index.
    const auto hash = static_cast<int>(
        NoiseLatticeHash(TruncateToInt(cube.x), TruncateToInt(cube.y), TruncateToInt(cube.z)));
    const auto& values = kTables.CellularRandomValues;

    // The cube's first value decides the number of points, and the next ones place them.
    const int first = hash % kRandomCount;
    // The number of points is the number of table entries not above the first value. A value of
    // 0.1 passes 0.050 but not 0.199 and gives one point; one below 0.049 gives none.
    for (int j = 0; j < kMaxPointsInCube && values[first] >= kTables.CellularPointCountCdf[j]; ++j) {
        const int offset = 3 * j + 1;
        // Near the end of the table the read moves to its start. With `first` at 9998 and j = 0,
        // three values from 9999 on would not fit, so values 1 to 3 are used.
        const float* zyx = &values[first + offset + 3 > kRandomCount ? offset : first + offset];
        nearest.Offer(LengthSquared(cube + vec3(zyx[2], zyx[1], zyx[0]) - p), hash + j);
    }
}

} // namespace

CellularTexture::CellularTexture()
    : ACompositeTexture(VYR_NAME(L"Cellular"), ETextureFunctionType::Texture3D,
                        {{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}}}) {
    // Builds the noise tables now rather than during the first pixel's hash.
    InitNoiseTables();
}

// Overwrites both arrays. The distances are squared and ascending.
void CellularTexture::CellFunction(const vec3<float>& p, int count, float* distances, int* ids) {
    std::fill_n(distances, count, 1e30f);
    std::fill_n(ids, count, 0);
    NearestPoints nearest{count, distances, ids};

    const vec3<float> home(std::floor(p.x), std::floor(p.y), std::floor(p.z));
    AddCubeFeaturePoints(home, p, nearest);

    // A neighbour is worth a visit only if its nearest face is closer than the points already found.
    const vec3<float> below = p - home, above = 1 - below;
    // Squared distances to the near face of each neighbour, indexed by its offset plus 1. For a
    // point 0.2 into its cube, the lower neighbour is 0.04 away and the upper one 0.64; the middle
    // entry adds nothing.
    const vec3<float> toFace[] = {below * below, {}, above * above};
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            for (int z = -1; z <= 1; ++z) {
                const float toCube = toFace[x + 1].x + toFace[y + 1].y + toFace[z + 1].z;
                // The bound tightens as points are found, so later cubes are skipped more often.
                // The home cube is left out because a second visit would enter its points twice.
                if (toCube < nearest.Farthest() && (x != 0 || y != 0 || z != 0)) {
                    AddCubeFeaturePoints(home + vec3<float>(vec3(x, y, z)), p, nearest);
                }
            }
        }
    }
}

void CellularTexture::FractalCellFunction(const vec3<float>& p, float iterations, float rough, int count,
                                          float* distances, int* ids) {
    // The coordinate limit lies just below the largest int, past which `TruncateToInt` would give
    // 0 for every cube.
    constexpr float kMaxOctaves = 25, kMaxCoordinate = 2e9f;
    const float octaves = Min(iterations, kMaxOctaves);
    const int whole = TruncateToInt(octaves);
    const float largestCoordinate = Max(std::abs(p.x), Max(std::abs(p.y), std::abs(p.z)));

    float scale = rough;
    const auto addOctave = [&](float weight) {
        float octave[kMaxNeighbours];
        // Each octave overwrites `ids`, so the caller gets those of the last one, while the
        // distances add up over all.
        CellFunction(p * scale, count, octave, ids);
        for (int k = 0; k < count; ++k) {
            distances[k] += weight * octave[k] / scale;
        }
    };

    CellFunction(p, count, distances, ids);
    // The plain call above is the first octave. With 3.5 iterations, two more follow at full
    // weight and a fourth at half weight.
    for (int i = 1; i < whole && std::abs(scale) * largestCoordinate <= kMaxCoordinate; ++i, scale *= rough) {
        addOctave(1);
    }
    if (const float fraction = octaves - static_cast<float>(whole); fraction > 0) {
        addOctave(fraction);
    }
}

vec3<float> CellularTexture::CellColor(const vec3<float>& point, int id) const {
    const vec3<float> color = SlotColor(kCell, point).xyz();
    // A variation of 50 gives a range of 1 and a brightness from 0.5 to 1.5, centred on 1. The id
    // picks the brightness, so a cell has one shade throughout.
    const float range = mVariation / 50;
    if (!(range > 0)) {
        return color;
    }
    const float brightness = range * kTables.CellularRandomValues[id % kRandomCount] + (1 - range / 2);
    return Clamp(color * brightness, vec3(0.0f), vec3(1.0f));
}

vec4<float> CellularTexture::Evaluate(const vec3<float>& point) const {
    const vec3<float> q = (ToFunctionSpace(point) + 1000) / mSize;
    const int count = mCellType == 0 ? 1 : kMaxNeighbours;
    float distances[kMaxNeighbours] = {};
    int ids[kMaxNeighbours] = {};
    if (mFractal) {
        FractalCellFunction(q, mIterations, RoughModified(), count, distances, ids);
    } else {
        CellFunction(q, count, distances, ids);
    }
    // Type 0 grows with the distance to the nearest point. The others reach 1 where the two
    // nearest points are equally far, which is the border between cells.
    const float value = mCellType == 0 ? distances[0] / SpreadModified()
                                       : 1 - (distances[1] - distances[0]) / SpreadModified();

    const vec3<float> cell = CellColor(point, ids[0]);
    const vec3<float> division1 = SlotColor(kDivision1, point).xyz();
    const vec3<float> division2 = SlotColor(kDivision2, point).xyz();
    if (value < mLow) {
        return {cell, 1};
    }
    if (!(value <= mHigh)) { // Also where a spread of 0 leaves no number.
        return {division2, 1};
    }

    const auto blend = [&](const vec3<float>& from, const vec3<float>& to, float start, float end) {
        // Equal limits would divide by zero. Otherwise limits of 0.2 and 0.6 put a value of 0.4
        // halfway.
        const float t = start == end ? 0 : (value - start) / (end - start);
        return vec4(from * (1 - t) + to * t, 1.0f);
    };
    return value < mMid ? blend(cell, division1, mLow, mMid) : blend(division1, division2, mMid, mHigh);
}

// Textures that differ only in a setting missing here would share one baked result, so a new
// setting must be added.
bool CellularTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, mCellType, mSize, mLow, mMid, mHigh, mSpread, int{mFractal}, mIterations,
                    mRoughness, mVariation);
}

} // namespace Vyr::Devices
