// The world's axes as the camera of a left-handed world shows them: x (red) to the right, y (green) up and z
// (blue) away from the viewer, each a bar one unit long from the origin, and a grey tile on the floor under
// them. Beside them stand two yellow triangles. The first comes from a right-handed mesh whose fronts wind
// counter-clockwise, as OBJ and glTF files hold them, brought into this world; it faces the camera and is
// drawn. The second is wound counter-clockwise as the camera sees it, which is its back here, and is culled.
//
// Every colour is the solid effect's, unlit, and nothing is derived from the winding but the culling.

#include "common/Canvas.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"

#include <array>
#include <utility>
#include <vector>

namespace Vyr::Examples::Coordinates {

using namespace Devices;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

/// The camera looks from kEye, in front of the origin, to the left and above it, at kTarget.
constexpr vec3<float> kEye{-1.3f, 1.5f, -2.6f}, kTarget{0.1f, 0.4f, 0.5f};
constexpr float kFov = 0.7f;

/// Each axis is a square bar from the origin to 1 along it, kBarHalf thick on either side.
constexpr float kBarHalf = 0.035f;
constexpr std::array<vec3<float>, 3> kAxes = {vec3<float>(1, 0, 0), vec3<float>(0, 1, 0),
                                              vec3<float>(0, 0, 1)};
constexpr std::array<vec3<float>, 3> kAxisColors = {
    vec3<float>(0.85f, 0.1f, 0.1f), vec3<float>(0.1f, 0.65f, 0.15f), vec3<float>(0.1f, 0.25f, 0.9f)};
constexpr vec3<float> kTileColor{0.72f, 0.72f, 0.74f};
constexpr vec3<float> kTriangleColor{0.95f, 0.8f, 0.1f};
constexpr vec4<float> kBackground{0.97f, 0.97f, 0.98f, 1};

/// The two triangles stand upright in the plane z = kTrianglesZ, facing the camera, at x from kFrontLeft and
/// from kBackLeft, kTriangleSide wide.
constexpr float kTrianglesZ = 1.4f, kTriangleSide = 0.45f;
constexpr float kFrontLeft = -1.45f, kBackLeft = -0.9f;

inline ADevMatrix View() {
    return ADevMatrix::LookAtMatrix(kEye, kTarget, {0, 1, 0});
}

inline ADevMatrix Projection() {
    return ADevMatrix::ComputeFOVProjection(kFov, float(kWidth) / kHeight, 0.5f, 20, true);
}

/// A vertex as a mesh file gives it; the tangent's w is the sign of the bitangent, which is w (normal x
/// tangent).
struct FileVertex {
    vec3<float> position;
    vec3<float> normal;
    vec4<float> tangent;
    vec2<float> uv;
};

/// A vertex of a right-handed mesh (OBJ, glTF) in the left-handed world: mirrored in z, so that the camera,
/// mirrored too, sees the picture that it saw. `uvFromBottom` for files that count v from the bottom of the
/// picture (OBJ); textures here count from the top, as glTF does.
inline FileVertex FromRightHanded(FileVertex v, bool uvFromBottom) {
    v.position.z = -v.position.z;
    v.normal.z = -v.normal.z;
    v.tangent.z = -v.tangent.z;
    v.tangent.w = -v.tangent.w; // a mirror turns the bitangent over
    if (uvFromBottom) {
        v.uv.y = 1 - v.uv.y;
    }
    return v;
}

/// The triangles of a mesh whose fronts wind counter-clockwise, wound clockwise: the mirror keeps what the
/// camera sees, so the winding has to be turned over here, unless the host says at its start that fronts are
/// counter-clockwise (`Sys::FrontIsCounterClockwise`).
inline std::vector<int> FrontsClockwise(std::vector<int> triangles) {
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        std::swap(triangles[i + 1], triangles[i + 2]);
    }
    return triangles;
}

/// Triangles of positions only, three indices each.
inline AutoPtr<SimpleMesh> Mesh(AVirtualDevice& device, const std::vector<vec3<float>>& points,
                                const std::vector<int>& triangles) {
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(AcquireFormat(&device, EVertexFormat::Position));
    for (const vec3<float>& p : points) {
        vertices.AddPosition(p.x, p.y, p.z);
    }
    IndexBufferBuilder indices;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        indices.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    }
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(&device),
                          indices.ToIndexBuffer(&device, false));
}

/// A box from `low` to `high`. Each face is wound clockwise as seen from outside, which is the front: for the
/// corners p, p + a, p + a + b, p + b of a face, a x b points out of the box.
inline AutoPtr<SimpleMesh> Box(AVirtualDevice& device, const vec3<float>& low, const vec3<float>& high) {
    const vec3<float> size = high - low;
    const vec3<float> x(size.x, 0, 0), y(0, size.y, 0), z(0, 0, size.z);
    // The corner p and the edges a and b of each face.
    const std::array<std::array<vec3<float>, 3>, 6> faces = {{
        {low, y, x},     // -z
        {low + z, x, y}, // +z
        {low, z, y},     // -x
        {low + x, y, z}, // +x
        {low, x, z},     // -y
        {low + y, z, x}, // +y
    }};
    std::vector<vec3<float>> points;
    std::vector<int> triangles;
    for (const auto& [p, a, b] : faces) {
        const int first = int(points.size());
        points.insert(points.end(), {p, p + a, p + a + b, p + b});
        triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return Mesh(device, points, triangles);
}

class Scene {
public:
    explicit Scene(AVirtualDevice& device) {
        for (int axis = 0; axis < 3; ++axis) {
            const vec3<float> thick(kBarHalf, kBarHalf, kBarHalf);
            Add(device, Box(device, -thick, kAxes[axis] + thick - kAxes[axis] * kBarHalf), kAxisColors[axis]);
        }
        // The floor's tile lies a little below the bars, so that they stand on it.
        Add(device, Box(device, {-0.6f, -0.06f, -0.6f}, {1.3f, -0.04f, 1.3f}), kTileColor);
        // A triangle as a right-handed file holds it: facing +z, towards a viewer on that side, and wound
        // counter-clockwise as that viewer sees it (left, right, top).
        const auto corners = [](float left, float z) {
            return std::vector<vec3<float>>{
                {left, 0, z}, {left + kTriangleSide, 0, z}, {left + kTriangleSide / 2, kTriangleSide, z}};
        };
        std::vector<vec3<float>> converted;
        for (const vec3<float>& p : corners(kFrontLeft, -kTrianglesZ)) {
            const FileVertex v{.position = p, .normal = {0, 0, 1}, .tangent = {1, 0, 0, 1}, .uv = {0, 0}};
            converted.push_back(FromRightHanded(v, false).position);
        }
        Add(device, Mesh(device, converted, FrontsClockwise({0, 1, 2})), kTriangleColor);
        // The same corners taken as they stand in this world: counter-clockwise as the camera sees them.
        Add(device, Mesh(device, corners(kBackLeft, kTrianglesZ), {0, 1, 2}), kTriangleColor);
    }

    /// Under the back-face culling that the context has bound.
    void Draw(ADrawContext& context) {
        const AutoPtr<ARenderCamera> camera =
            new ARenderCamera(new SharedMatrix(View()), new SharedMatrix(Projection()));
        camera->Activate(context);
        for (const AutoPtr<RenderItem>& item : mItems) {
            item->Draw(context, true);
        }
    }

private:
    void Add(AVirtualDevice& device, SimpleMesh* mesh, const vec3<float>& color) {
        const AutoPtr<SolidEffectInstance> look =
            NewStockInstance<SolidEffectInstance>(device, L"Stock_Solid");
        look->Color(color);
        AutoPtr<RenderItem> item = new RenderItem;
        item->RenderGeometry(mesh);
        item->EffectInst(look);
        mItems.push_back(item);
    }

    std::vector<AutoPtr<RenderItem>> mItems;
};

} // namespace Vyr::Examples::Coordinates

#ifndef COORDINATES_WITHOUT_MAIN
int main(int argc, char** argv) {
    using namespace Vyr;
    using namespace Vyr::Examples;
    return PaintPicture(argc, argv, {Coordinates::kWidth, Coordinates::kHeight}, Coordinates::kBackground,
                        [](Devices::ADrawContext& context) {
                            Coordinates::Scene scene(context.VirtualDevice());
                            scene.Draw(context);
                        });
}
#endif
