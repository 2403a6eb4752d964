/*
 * Measures picking triangles out of a mesh of about a million with a point, a ray and a rectangle,
 * each set against a bare loop that only projects and rejects. The three pick functions differ in
 * the region and hint they hand to PickFacets, which builds device, mesh and context once and
 * times region set-up plus the hit test. RejectTriangles uses no device and works on the same
 * Sheet, so both sides handle the same triangles.
 */
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/RayRegion.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <cstdint>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr vec2<float> kWindow(1000, 1000);
constexpr vec3<float> kEye(0.3f, 0.2f, -800);

/// A million triangles of a rippled sheet, which just fills the window.
struct Sheet {
    // 708 cells a side give 709 x 709 = 502,681 vertices and 2 x 708 x 708 = 1,002,528 triangles.
    // The sheet reaches 354 each way from the middle, which is what half the 0.833 field of view
    // covers at distance 800: 800 x tan(0.4165) is about 354.
    static constexpr int kCells = 708;

    Sheet() {
        for (int row = 0; row <= kCells; ++row) {
            for (int column = 0; column <= kCells; ++column) {
                const vec2<float> place(vec2<int>(column, row) - kCells / 2);
                positions.emplace_back(place, 5 * std::sin(place.x / 20) * std::cos(place.y / 30));
                // The last row and column only close the cells before them, so they add vertices
                // but no triangles.
                if (row < kCells && column < kCells) {
                    // Rows are 709 vertices long: the first cell has here 0 and above 709, giving
                    // (0, 709, 1) and (1, 709, 710).
                    const std::uint32_t here = row * (kCells + 1) + column, above = here + kCells + 1;
                    indices.insert(indices.end(), {here, above, here + 1, here + 1, above, above + 1});
                }
            }
        }
    }

    std::vector<vec3<float>> positions;
    std::vector<std::uint32_t> indices;
    ADevMatrix view = ADevMatrix::LookAtMatrix(kEye, {}, {0, 1, 0});
    ADevMatrix projection = ADevMatrix::ComputeFOVProjection(0.833f, 1, 100, 2000, true);
};

void PickFacets(benchmark::State& state, ISelectionRegion& region, ESelectionHint hint) {
    // Comes first so that it is destroyed last, after the mesh and the context that use its
    // device.
    const RunningSystem system(DeviceNames::Null());
    const Sheet sheet;
    BufferCache& buffers = system.Device().Caches().Buffers();
    const AutoPtr<SimpleMesh> mesh = new SimpleMesh(
        EPrimitiveType::TriangleList,
        buffers.Acquire(AcquireFormat(&system.Device(), EVertexFormat::Position), std::ssize(sheet.positions),
                        0, sheet.positions.front().Data(), {}, EAccessFlags::ReadWrite, EBufferState::System),
        buffers.Acquire(std::ssize(sheet.indices), EElementFormat::Index32, false, sheet.indices.data(), {},
                        EAccessFlags::ReadWrite, EBufferState::System));
    const AutoPtr<ADrawContext> context = new ADrawContext(&system.Device());
    context->ViewMatrix(new SharedMatrix(sheet.view));
    context->ProjMatrix(new SharedMatrix(sheet.projection));
    context->SelectionRegion(&region);

    SelectionContext selection;
    selection.SelectionType(ESelectionType::Touch);
    selection.SelectionHint(hint);
    NodeState node;
    node.SelectionLevel(ESelectionLevel::Facet);
    for (auto _ : state) {
        // Inside the timed loop, so a pick's cost includes fitting the region to the context.
        region.Initialize(*context, selection);
        IIntersectionList hits;
        // A pick that misses could finish early and look fast, so it is reported as an error.
        if (!mesh->SelectTest(*context, selection, node, &ADevMatrix::Identity(), nullptr, nullptr, &hits)) {
            state.SkipWithError("nothing was hit");
        }
    }
}

void PickWithPoint(benchmark::State& state) {
    PointRegion point(kWindow * 0.4f, 3);
    point.WindowSize(kWindow);
    PickFacets(state, point, ESelectionHint::NearestOnly);
}

void PickWithRay(benchmark::State& state) {
    RayRegion ray;
    // The inverse of a view matrix places its camera in the world, here at the eye and turned
    // towards (-70, 70, 0). That is close to the point pick's spot, a fifth of the half width 354
    // left and up.
    ray.WorldMatrix(Inverse(ADevMatrix::LookAtMatrix(kEye, {-70, 70, 0}, {0, 1, 0}).ToMat4<double>()),
                    nullptr);
    PickFacets(state, ray, ESelectionHint::NearestOnly);
}

void PickWithRectangle(benchmark::State& state) {
    RectangleRegion rectangle;
    rectangle.WindowSize(kWindow);
    // From 350 to 450 both ways: a hundredth of the window, around the point pick's place.
    rectangle.Min(kWindow * 0.35f);
    rectangle.Max(kWindow * 0.45f);
    PickFacets(state, rectangle, ESelectionHint::None);
}

/// The least that any pick must do: project and code every vertex, and reject every triangle by its codes.
void RejectTriangles(benchmark::State& state) {
    const Sheet sheet;
    const mat4<float> toClip = (sheet.view * sheet.projection).ToMat4();
    // The point pick's square after projection: 400 of 1000 becomes -0.2 in x and, with y pointing
    // up, 0.2 in y; 3 pixels become 3 x 2 / 1000 = 0.006 to each side.
    Box3 box(-0.206f, 0.194f, 0, -0.194f, 0.206f, 1);
    benchmark::DoNotOptimize(box);
    std::vector<vec4<float>> projected(sheet.positions.size());
    std::vector<std::uint32_t> codes(sheet.positions.size());
    for (auto _ : state) {
        for (std::size_t vertex = 0; vertex < codes.size(); ++vertex) {
            const vec4<float> clip = toClip * vec4<float>(sheet.positions[vertex], 1);
            // The whole sheet lies about 800 in front of the eye, so w is never near zero.
            const vec3<float> p = clip.xyz() * (1 / clip.w);
            projected[vertex] = {p, clip.w};
            // One bit for each side of the box that the vertex is beyond: p.x = -0.3 alone sets 1,
            // and p.y = 0.5 as well makes it 9.
            codes[vertex] = (p.x < box.min.x) | (p.x > box.max.x) << 1 | (p.y < box.min.y) << 2 |
                            (p.y > box.max.y) << 3 | (p.z < box.min.z) << 4 | (p.z > box.max.z) << 5;
        }
        int candidates = 0;
        for (auto corner = sheet.indices.begin(); corner != sheet.indices.end(); corner += 3) {
            // A bit common to all three corners puts the triangle wholly beyond one side: 1, 1 and
            // 9 share bit 1 and are rejected. Codes 1, 2 and 0 share none and count, even if the
            // triangle misses the box.
            candidates += (codes[corner[0]] & codes[corner[1]] & codes[corner[2]]) == 0;
        }
        benchmark::DoNotOptimize(candidates);
        benchmark::DoNotOptimize(projected.data());
    }
}

const Row kPoint("selection.point", 1.3, PickWithPoint, RejectTriangles);
const Row kRay("selection.ray", 1.3, PickWithRay, RejectTriangles);
const Row kRectangle("selection.rectangle", 1.6, PickWithRectangle, RejectTriangles);

} // namespace
} // namespace Vyr::Bench
