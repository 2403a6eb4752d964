#include "Row.h"
#include "vyr/materials/DistanceField.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices::MSDF;

constexpr int kSize = 512;
constexpr int kSides = 64;

std::vector<vec2<float>> Polygon() {
    std::vector<vec2<float>> points;
    for (int i = 0; i < kSides; ++i) {
        const double angle = 2 * std::numbers::pi * i / kSides;
        points.push_back({float(std::cos(angle)), float(std::sin(angle))});
    }
    return points;
}

vec2<float> Texel(int i, int j) {
    constexpr float kStep = 2.5f / kSize;
    return {-1.25f + (float(i) + 0.5f) * kStep, -1.25f + (float(j) + 0.5f) * kStep};
}

// A tile's distance texture: three channels per texel.
void MultiChannelField(benchmark::State& state) {
    const std::vector<vec2<float>> points = Polygon();
    Shape shape;
    Contour& contour = shape.AddContour();
    for (int i = 0; i < kSides; ++i) {
        contour.AddEdge(EdgeHolder(new LinearSegment(points[i], points[(i + 1) % kSides])));
    }
    shape.ComputeWindings();
    ColorEdges(shape, 3.0);
    std::vector<float> field(kSize * kSize * 3);
    for (auto _ : state) {
        // As the tile textures do: what the evaluation needs of the shape is gathered once per field.
        const ShapeEvaluator evaluator(shape);
        for (int j = 0; j < kSize; ++j) {
            for (int i = 0; i < kSize; ++i) {
                auto& texel = *reinterpret_cast<float(*)[3]>(&field[(j * kSize + i) * 3]);
                evaluator.Evaluate(texel, Texel(i, j));
            }
        }
        benchmark::DoNotOptimize(field.data());
    }
}

// The distance to the nearest segment, one channel, the plain way.
void NearestSegment(benchmark::State& state) {
    const std::vector<vec2<float>> points = Polygon();
    std::vector<float> field(kSize * kSize);
    for (auto _ : state) {
        for (int j = 0; j < kSize; ++j) {
            for (int i = 0; i < kSize; ++i) {
                const vec2<float> p = Texel(i, j);
                float nearest = 1e30f;
                for (int k = 0; k < kSides; ++k) {
                    const vec2<float> a = points[k], ab = points[(k + 1) % kSides] - a, ap = p - a;
                    const float t = std::clamp(Dot(ap, ab) / Dot(ab, ab), 0.0f, 1.0f);
                    nearest = std::min(nearest, Length(ap - ab * t));
                }
                field[j * kSize + i] = nearest;
            }
        }
        benchmark::DoNotOptimize(field.data());
    }
}

// The two sides take turns of four fields each: measured one side after the other, a second or more apart,
// they met different loads of the machine.
const AlternatingRow kDistanceField("materials.msdf", 1.0, 4, MultiChannelField, NearestSegment);

} // namespace
} // namespace Vyr::Bench
