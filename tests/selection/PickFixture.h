#pragma once

#include "geometry/MeshFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/LineMappings.h"
#include "vyr/selection/SelectionRegion2D.h"

#include <vector>

namespace Vyr::Test {

using Points = std::vector<vec3<float>>;

/// A draw context and a query to pick with. Until a test sets a camera, x and y are pixels of the window and
/// z is the depth.
class PickTest : public MeshTest {
protected:
    static constexpr vec2<float> kWindow{400, 300};

    PickTest() {
        mSelection.SelectionType(Devices::ESelectionType::Touch);
        const vec2<float> scale = 2.0f / kWindow;
        SetCamera({}, {scale.x, 0, 0, 0, 0, -scale.y, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1});
    }

    void SetCamera(const Objects::ADevMatrix& view, const Objects::ADevMatrix& projection) {
        mContext->ViewMatrix(new Objects::SharedMatrix(view));
        mContext->ProjMatrix(new Objects::SharedMatrix(projection));
    }

    Objects::AutoPtr<Devices::SimpleMesh> MeshOf(
        Objects::EPrimitiveType type, const Points& points, const Indices& indices = {},
        Devices::EElementFormat width = Devices::EElementFormat::Index32) {
        const float* const first = points.front().Data();
        const auto indexed = MakeMesh(type, 1, indices, width);
        return new Devices::SimpleMesh(
            type, MakeVertices(Objects::EVertexFormat::Position, {first, first + 3 * points.size()}),
            indexed->IndexBuffer());
    }

    /// Gives each run of so many index positions to one line. Line k is numbered 10 + k and runs from vertex
    /// k to vertex 100 + k.
    static void MapLines(Devices::IRenderGeom& geometry, unsigned lines, unsigned positionsEach) {
        const Objects::AutoPtr<Devices::LineMappings> mappings = new Devices::LineMappings;
        for (unsigned k = 0; k < lines; ++k) {
            mappings->Add(
                {k * positionsEach, (k + 1) * positionsEach - 1, 100 + k, k, 0, static_cast<int>(10 + k)});
        }
        geometry.AddRefCountedAttachment(Devices::LineMappings::AttachmentName(), mappings.Get());
    }

    /// Makes the region the context's, for the query as it now stands.
    void Use(Devices::ISelectionRegion& region) {
        if (auto* onScreen = Objects::InterfaceCast<Devices::ISelectionRegion2D>(&region)) {
            onScreen->WindowSize(kWindow);
        }
        region.Initialize(*mContext, mSelection);
        mContext->SelectionRegion(&region);
    }

    Objects::AutoPtr<Devices::ADrawContext> mContext = new Devices::ADrawContext(mDevice);
    Devices::SelectionContext mSelection;
};

} // namespace Vyr::Test
