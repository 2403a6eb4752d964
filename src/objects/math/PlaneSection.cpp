/*
 * Cuts a box with a plane and turns the cut into triangles. SectionOfBox gathers the points where
 * the plane meets the box, then sorts them by angle about the normal, which puts the corners of
 * the convex outline in order. Tessellate depends on that order, since it fans its triangles out
 * from the first corner. Both steps derive their axes from the normal through PlaneAxes, and a
 * count of 0 means there is no section.
 */
#include "vyr/objects/BuilderInterfaces.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Plane.h"

#include <algorithm>
#include <span>

namespace Vyr::Objects {
namespace {

/// Two unit vectors in a plane, with tangent x bitangent = normal.
struct PlaneAxes {
    vec3<double> tangent, bitangent;

    explicit PlaneAxes(const vec3<double>& normal) {
        // The helper axis must stay well away from the normal, or the cross product shrinks
        // towards zero. Normal (0, 1, 0) takes z instead and gives tangent (-1, 0, 0).
        const vec3<double> up = std::abs(normal.y) < 0.9 ? vec3<double>(0, 1, 0) : vec3<double>(0, 0, 1);
        tangent = Normalize(Cross(up, normal));
        bitangent = Cross(normal, tangent);
    }

    vec2<double> Project(const vec3<double>& v) const { return {Dot(v, tangent), Dot(v, bitangent)}; }
};

/// Collects, in no order, the box corners that lie in the plane and the points where edges pass through it.
void CollectCrossings(const XPlane<double>& plane, const SBox3& box, SPlaneSection& section) {
    const auto add = [&](const vec3<double>& point) {
        const auto known = std::span(section.corners).first(section.count);
        // Coinciding corners, as in a box without thickness, must count once, and the array must
        // not overflow.
        if (known.size() < section.corners.size() && std::ranges::find(known, point) == known.end()) {
            section.corners[section.count++] = point;
        }
    };
    for (int corner = 0; corner < 8; ++corner) {
        const double here = plane.SignedDistance(box[corner]);
        if (here == 0) {
            add(box[corner]);
        }
        // Setting a bit that is already set yields the corner itself, which shows no change of
        // sign, so an edge is examined only from its lower end.
        for (const int axisBit : {1, 2, 4}) {
            const vec3<double> neighbour = box[corner | axisBit];
            const double there = plane.SignedDistance(neighbour);
            // Strict signs leave ends that lie in the plane to the test above and keep the divisor
            // from being 0. Distances -1 and 3 cross at -1 / -4 = 0.25 of the edge.
            if ((here < 0 && there > 0) || (here > 0 && there < 0)) {
                add(Lerp(box[corner], neighbour, here / (here - there)));
            }
        }
    }
}

void SortAboutNormal(SPlaneSection& section) {
    const auto corners = std::span(section.corners).first(section.count);
    vec3<double> centre;
    for (const vec3<double>& corner : corners) {
        centre += corner / section.count;
    }
    const PlaneAxes axes(section.normal);
    std::ranges::stable_sort(corners, {}, [&](const vec3<double>& corner) {
        const vec2<double> p = axes.Project(corner - centre);
        return std::atan2(p.y, p.x);
    });
}

} // namespace

bool GlobalPrimitiveSetting::mIsLeftHanded = true;

SPlaneSection SectionOfBox(const vec4<double>& plane, const SBox3& box) {
    SPlaneSection section;
    section.normal = Normalize(plane.xyz());
    if (box.IsEmpty() || section.normal == vec3<double>()) {
        return section;
    }
    CollectCrossings(XPlane<double>(plane), box, section);
    if (section.count < 3) { // The plane only touches a corner or an edge.
        section.count = 0;
    }
    SortAboutNormal(section);
    return section;
}

bool SPlaneSection::Tessellate(IVertexBufferBuilder& vertices, IIndexBufferBuilder& indices,
                               bool leftHanded) const {
    const int first = vertices.VertexCount();
    const PlaneAxes axes(normal);
    for (const vec3<double>& corner : std::span(corners).first(count)) {
        vertices.AddPosition(vec3<float>(corner));
        vertices.Normal(vec3<float>(normal));
        vertices.Tangent(vec3<float>(axes.tangent));
        vertices.Bitangent(vec3<float>(axes.bitangent));
        vertices.TexCoord2D(0, vec2<float>(axes.Project(corner)));
    }
    // Indices are written only if the builder took every corner.
    if (count == 0 || vertices.VertexCount() != first + count) {
        return false;
    }

    // Seen from where the normal points, the corners run clockwise in a left-handed world.
    const bool reverse = leftHanded == ObjModel::mFrontIsCCW;
    indices.SetPrimitiveType(EPrimitiveType::TriangleList);
    // Four corners from vertex 10 give (10, 11, 12) and (10, 12, 13); reversing swaps the last two
    // of each.
    for (int i = first + 1; i + 1 < first + count; ++i) {
        if (!indices.AddTriangle(first, reverse ? i + 1 : i, reverse ? i : i + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace Vyr::Objects
