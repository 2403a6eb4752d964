/*
 * Builds small fixed meshes from corner tables written out in the code. Each function feeds its
 * corners through a ShapeBuilder, which gathers them in a vertex buffer builder, and then calls
 * Finish once to turn them into a mesh on the device. Corners are repeated for every triangle or
 * line that uses them, so vertices are never shared. The quads are drawn without indices; the
 * boxes get an index buffer that simply counts upwards.
 */
#include "geometry/StockShapes.h"

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Devices {
namespace {

using Point2 = vec2<float>;
using Point3 = vec3<float>;

constexpr Point3 kPlusZ(0, 0, 1);

/// Writes vertices at the offsets of the cached format, whatever order its fields are in.
class ShapeBuilder {
public:
    ShapeBuilder(AVirtualDevice& device, EVertexFormat fields)
        : mDevice(device), mVertices(-1, AcquireFormat(&device, EVertexFormat::Position | fields)) {}

    // Every field is passed for every vertex, whether or not the format asked for it:
    // CreateBitmapQuad requests no normal and still supplies one. This relies on the builder
    // passing over fields that its format lacks.
    void Add(const Point3& position, const Point3& normal, const Point2& uv = {}) {
        mVertices.AddPosition(position);
        mVertices.Normal(normal);
        mVertices.DrawOrderZ(1);
        mVertices.TexCoord2D(0, uv);
    }

    // Call this after the last Add, as both the vertex buffer and the indices are made from what
    // has been added so far.
    AutoPtr<SimpleMesh> Finish(EPrimitiveType type, bool indexed) {
        const AutoPtr<AVertexBuffer> vertices = mVertices.ToVertexBuffer(
            &mDevice, EResourceUsage::Default, EAccessFlags::None, EBufferState::Device);
        const Box3 noBox; // The vertices cannot be read back for one.
        return new SimpleMesh(type, vertices, indexed ? IndicesInOrder() : nullptr, &noBox);
    }

private:
    // Index i names vertex i. Short indices reach 65536 vertices, far beyond the 36 of the largest
    // shape here; a larger shape would have to keep to that limit.
    AutoPtr<AIndexBuffer> IndicesInOrder() const {
        IndexBufferBuilder indices(mVertices.VertexCount(), /*shortIndices=*/true);
        for (int i = 0; i < mVertices.VertexCount(); ++i) {
            indices.AddIndex(i);
        }
        return indices.ToIndexBuffer(&mDevice, /*shortIndices=*/true, EResourceUsage::Default,
                                     EAccessFlags::None, EBufferState::Device);
    }

    AVirtualDevice& mDevice;
    VertexBufferBuilder mVertices;
};

AutoPtr<SimpleMesh> BuildScreenQuad(AVirtualDevice& device, EVertexFormat texcoords, const Point2& bottomLeft,
                                    const Point2& topRight) {
    // Two triangles that share the diagonal from bottom left to top right, both wound the same
    // way.
    constexpr Point2 kCorners[] = {{-1, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    ShapeBuilder quad(device, EVertexFormat::Normal | EVertexFormat::DrawOrderZ | texcoords);
    for (const Point2& corner : kCorners) {
        // Each coordinate picks its side on its own. With bottomLeft (0, 1) and topRight (1, 0),
        // the corner (1, -1) takes x from topRight and y from bottomLeft, which gives (1, 1).
        quad.Add({corner, 0}, kPlusZ,
                 {(corner.x < 0 ? bottomLeft : topRight).x, (corner.y < 0 ? bottomLeft : topRight).y});
    }
    return quad.Finish(EPrimitiveType::TriangleList, /*indexed=*/false);
}

} // namespace

AutoPtr<SimpleMesh> CreateScreenQuad(AVirtualDevice& device) {
    return BuildScreenQuad(device, EVertexFormat::None, {}, {});
}

AutoPtr<SimpleMesh> CreateScreenQuad(AVirtualDevice& device, const Point2& bottomLeft,
                                     const Point2& topRight) {
    return BuildScreenQuad(device, EVertexFormat::TexCoord0, bottomLeft, topRight);
}

AutoPtr<SimpleMesh> CreateBitmapQuad(AVirtualDevice& device, bool topDown) {
    constexpr Point2 kCorners[] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
    ShapeBuilder quad(device, EVertexFormat::TexCoord0);
    for (const Point2& corner : kCorners) {
        // For the corner (0, 1), the upper left, v is 0 if topDown is set and 1 if not.
        quad.Add({corner, 0}, kPlusZ, {corner.x, topDown ? 1 - corner.y : corner.y});
    }
    return quad.Finish(EPrimitiveType::TriangleList, /*indexed=*/false);
}

AutoPtr<SimpleMesh> CreateWireFrameBox(AVirtualDevice& device) {
    constexpr int kSides = 4;
    constexpr Point3 kFloor[kSides] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    constexpr Point3 kUp(0, 1, 0);
    ShapeBuilder box(device, EVertexFormat::Normal);
    // Each level is a closed ring of four lines, the remainder joining corner 3 back to corner 0.
    // Two rings give 16 vertices and the four uprights below add 8, so the box has 24 vertices for
    // its 12 edges.
    for (const Point3& level : {Point3(0, 0, 0), kUp}) {
        for (int side = 0; side < kSides; ++side) {
            box.Add(kFloor[side] + level, kPlusZ);
            box.Add(kFloor[(side + 1) % kSides] + level, kPlusZ);
        }
    }
    for (const Point3& corner : kFloor) {
        box.Add(corner, kPlusZ);
        box.Add(corner + kUp, kPlusZ);
    }
    return box.Finish(EPrimitiveType::LineList, /*indexed=*/true);
}

AutoPtr<SimpleMesh> CreateFilledBox(AVirtualDevice& device) {
    struct Face {
        Point3 normal;
        Point3 corners[4];
    };
    // The corner order fixes the winding: for corners a, b, c of a triangle, (b - a) x (c - a)
    // points along the face's normal. On the first face, (0, 0, -1) x (0, 1, 0) gives (1, 0, 0).
    // Keep this when changing a corner.
    constexpr Face kFaces[] = {
        {{1, 0, 0}, {{1, 0, 1}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}}},
        {{0, -1, 0}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 1}, {1, 0, 0}}},
        {{-1, 0, 0}, {{0, 1, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        {{0, 1, 0}, {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}}},
        {{0, 0, 1}, {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}}},
        {{0, 0, -1}, {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
    };
    constexpr Point2 kTexcoords[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    ShapeBuilder box(device, EVertexFormat::Normal | EVertexFormat::TexCoord0);
    for (const Face& face : kFaces) {
        // Corners 1 and 2 are the shared diagonal. The second triangle names them in reverse,
        // which keeps both wound alike. Six faces of six vertices make 36.
        for (const int corner : {0, 1, 2, 2, 1, 3}) {
            box.Add(face.corners[corner], face.normal, kTexcoords[corner]);
        }
    }
    return box.Finish(EPrimitiveType::TriangleList, /*indexed=*/true);
}

} // namespace Vyr::Devices
