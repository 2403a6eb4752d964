#include "system/caches/CubeCross.h"

#include <array>
#include <cstring>

namespace Vyr::Devices {
namespace {

/// How a face is read out of its square: the steps from one texel, and from one row, to the next.
struct Walk {
    vec2<int> alongRow;
    vec2<int> nextRow;
};

constexpr Walk kUpright{{1, 0}, {0, 1}};
constexpr Walk kUpsideDown{{-1, 0}, {0, -1}};
constexpr Walk kMirroredX{{-1, 0}, {0, 1}};
constexpr Walk kMirroredY{{1, 0}, {0, -1}};
constexpr Walk kTransposed{{0, 1}, {1, 0}};
constexpr Walk kAntiTransposed{{0, -1}, {-1, 0}};

struct Face {
    vec2<int> square; ///< Column and row in the cross.
    Walk walk;
};

/// In the order of the cube's faces. It is an unusual one, and stored environments are drawn for it.
using Cross = std::array<Face, 6>;

// clang-format off
constexpr Cross kHorizontal{{
    {{1, 0}, kUpright}, {{1, 2}, kUpright}, {{0, 1}, kUpright},
    {{2, 1}, kUpright}, {{1, 1}, kUpright}, {{3, 1}, kUpsideDown}}};
constexpr Cross kHorizontalReordered{{
    {{1, 2}, kTransposed}, {{1, 0}, kTransposed}, {{1, 1}, kUpright},
    {{3, 1}, kUpsideDown}, {{0, 1}, kUpright}, {{2, 1}, kUpright}}};
constexpr Cross kVertical{{
    {{0, 1}, kMirroredX}, {{2, 1}, kMirroredX}, {{1, 0}, kMirroredX},
    {{1, 2}, kMirroredX}, {{1, 1}, kMirroredX}, {{1, 3}, kMirroredY}}};
constexpr Cross kVerticalReordered{{
    {{2, 1}, kTransposed}, {{0, 1}, kAntiTransposed}, {{1, 1}, kMirroredY},
    {{1, 3}, kMirroredY}, {{1, 0}, kMirroredY}, {{1, 2}, kMirroredX}}};
// clang-format on

} // namespace

int CrossFaceSize(const vec2<int>& imageSize) {
    const int face = Max(imageSize.x, imageSize.y) / 4;
    const bool isCross = imageSize == vec2<int>(3, 4) * face || imageSize == vec2<int>(4, 3) * face;
    return isCross && face > 0 ? face : 0;
}

void ConvertCrossToCubeFaces(const void* cross, int bytesPerPixel, const vec2<int>& imageSize,
                             std::ptrdiff_t rowPitch, bool reorderFaces, std::byte* faces) {
    const int size = CrossFaceSize(imageSize);
    const Cross& layout = imageSize.x > imageSize.y ? (reorderFaces ? kHorizontalReordered : kHorizontal)
                                                    : (reorderFaces ? kVerticalReordered : kVertical);
    const auto* pixels = static_cast<const std::byte*>(cross);

    for (const auto& [square, walk] : layout) {
        // An axis that is walked backwards starts at its far end.
        const vec2<int> start = square * size - Min(walk.alongRow + walk.nextRow, vec2<int>(0)) * (size - 1);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x, faces += bytesPerPixel) {
                const vec2<std::ptrdiff_t> from(start + walk.alongRow * x + walk.nextRow * y);
                std::memcpy(faces, pixels + from.y * rowPitch + from.x * bytesPerPixel, bytesPerPixel);
            }
        }
    }
}

} // namespace Vyr::Devices
