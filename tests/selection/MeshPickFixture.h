/*
 * Builds instanced meshes and cube regions, runs selection queries against a geometry and reads
 * the results back. Select makes a region current and appends its hits to mHits; a test then reads
 * them with Each, which leaves them in place, or with Take, which empties the list before the next
 * query. The node state is shared too, so whatever a test sets in mState carries over from one
 * Select to the next.
 */
#pragma once

#include "PickFixture.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/geometry/InstancedMesh.h"
#include "vyr/selection/CubeRegion.h"

namespace Vyr::Devices {

/// Gathers the hits on small geometries. The camera is the identity, so the window shows x and y from -1
/// to 1.
class MeshPickTest : public Test::PickTest {
protected:
    using Point = vec3<float>;

    MeshPickTest() { SetCamera({}, {}); }

    // Makes one instance per place, each moved there by its own matrix. `places` must not be
    // empty, because the buffer is filled from the first record.
    AutoPtr<InstancedMesh> InstancesOf(const SimpleMesh& mesh, const std::vector<Point>& places,
                                       const Box3* box = nullptr) {
        std::vector<mat4<float>> records;
        for (const Point& place : places) {
            records.push_back(Translation({place, 0}));
        }
        const AutoPtr<AVertexFormat> format = new VertexFormat;
        // Four Float4 fields of 16 bytes, one per matrix row, fill a 64-byte record exactly.
        for (int row = 0; row < 4; ++row) {
            format->AddField({TexCoordUsage(row), EVertexFieldType::Float4});
        }
        auto* instances = new BaseInstanceBuffer(
            mDevice->Caches().Buffers().Acquire(format, std::ssize(records), 0, records.front().Data(), {},
                                                EAccessFlags::ReadWrite, EBufferState::System));
        return new InstancedMesh(mesh.PrimitiveType(), mesh.VertexBuffer(), mesh.IndexBuffer(), instances,
                                 box);
    }

    static CubeRegion CubeBetween(const Point& corner, const Point& opposite) {
        CubeRegion cube;
        cube.Min(corner);
        cube.Max(opposite);
        return cube;
    }

    /// Adds to `mHits`.
    bool Select(ISelectionRegion& region, IRenderGeom* geometry, ESelectionLevel level,
                const ALocale* locale = nullptr, IRenderItem* item = nullptr) {
        // Use initializes the region from mSelection as it stands, so change the query before
        // calling Select.
        Use(region);
        mState.SelectionLevel(level);
        return geometry->SelectTest(*mContext, mSelection, mState, nullptr, locale, item, &mHits);
    }

    /// One value of each hit so far.
    template <class Value>
    std::vector<Value> Each(Value (IIntersection::*get)() const) const {
        std::vector<Value> values;
        for (const IIntersection* hit : mHits) {
            values.push_back((hit->*get)());
        }
        return values;
    }
    /// The same, and empties the list.
    template <class Value>
    std::vector<Value> Take(Value (IIntersection::*get)() const) {
        const std::vector<Value> values = Each(get);
        mHits.Clear();
        return values;
    }

    NodeState mState;
    IIntersectionList mHits;
};

} // namespace Vyr::Devices
