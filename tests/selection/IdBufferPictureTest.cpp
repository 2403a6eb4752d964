// Picks what the picture shows: every triangle is drawn in a colour of its own, and each pixel is picked.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/RayRegion.h"

#include <random>

namespace Vyr::Devices {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr int kNothing = -1;
constexpr int kIdCount = 255;

struct View {
    const char* name;
    bool isLeftHanded;
    bool isPerspective;
};

// The constructor sets up the camera, the corners and the query. DrawIds and Pick both build on
// the same corners, so a triangle has the same number in the picture and in a hit.
class IdBufferPictureTest : public Test::PictureTest, public testing::WithParamInterface<View> {
protected:
    IdBufferPictureTest() : PictureTest(kWidth, kHeight) {
        const bool leftHanded = GetParam().isLeftHanded;
        const ADevMatrix view = ADevMatrix::LookAtMatrix({0.3f, 1.5f, -5}, {0, 0.4f, 0}, {0, 1, 0});
        // Negating x and z together is a half turn about the y axis and not a mirror, so the
        // right-handed views keep the winding of the triangles.
        mView = (leftHanded ? view : view * ADevMatrix(Scale({-1, 1, -1}))).ToMat4();
        // Off centre, so that the ray through a pixel depends on every term of the projection.
        mProjection =
            (GetParam().isPerspective
                 ? ADevMatrix::ComputePerspectiveProjection({-0.5f, 0.7f, -0.5f, 0.4f, 1, 12}, leftHanded)
                 : ADevMatrix::ComputeOrthoProjection({-3, 4, -3, 2, 1, 12}, leftHanded))
                .ToMat4();

        // The floor runs behind the eye and beyond the far plane; the next triangle crosses the near plane.
        mCorners = {{-30, -1, -30}, {-25, -1, 30}, {30, -1, 30},      {-30, -1, -30},      {30, -1, 30},
                    {30, -1, -30},  {0, 1.3f, -6}, {-1.5f, 0.6f, -2}, {-0.4f, 1.4f, -2.5f}};
        // The default seed scatters the same 16 triangles in every run, so a failure can be
        // repeated.
        std::mt19937 random;
        std::uniform_real_distribution<float> spread(-1, 1);
        const auto scatter = [&] { return vec3<float>{spread(random), spread(random), spread(random)}; };
        for (int triangle = 0; triangle < 16; ++triangle) {
            const vec3<float> center = scatter() * vec3<float>(2, 1, 2);
            mCorners.insert(mCorners.end(), {center + scatter(), center + scatter(), center + scatter()});
        }
        mMesh = MeshOf(0, std::ssize(mCorners) / 3);

        mSelection.SelectionType(ESelectionType::Touch);
        // At most one hit is wanted, as Pick returns only the first of the list.
        mSelection.SelectionHint(ESelectionHint::NearestOnly);
        mSelection.SelectionOutput(ESelectionOutput::WindowSpace);
    }

    AutoPtr<SimpleMesh> MeshOf(int firstTriangle, int count) {
        // A triangle is three corners of three floats, nine in a row, so the corners must be
        // tightly packed: triangle 2 starts at corner 6, which is float 18.
        const float* const first = mCorners[3 * firstTriangle].Data();
        return MakeMesh(EPrimitiveType::TriangleList, EVertexFormat::Position, {first, first + 9 * count});
    }

    Vyr::Test::Image DrawIds() {
        return Render([&] {
            // The scattered triangles face either way, and the query does not ask for culling, so
            // the picture must show back faces too.
            UseState("FillNoCull");
            // Each mesh drawn holds one triangle, so the loop counter gives the colour the number
            // that a pick in the whole mesh reports as its facet.
            for (int triangle = 0; triangle < mMesh->PrimitiveCount(); ++triangle) {
                Draw(MeshOf(triangle, 1),
                     Vyr::Test::NewSolid(mDevice, {(triangle + 1.0f) / kIdCount, 0, 0, 1}));
            }
        });
    }

    AutoPtr<IIntersection> Pick(ISelectionRegion& region) {
        region.Initialize(*mContext, mSelection);
        mContext->SelectionRegion(&region);
        NodeState state;
        state.SelectionLevel(ESelectionLevel::Facet);
        IIntersectionList hits;
        mMesh->SelectTest(*mContext, mSelection, state, &ADevMatrix::Identity(), nullptr, nullptr, &hits);
        // The region belongs to the caller and may be gone after this call, so the context must
        // not keep pointing at it.
        mContext->SelectionRegion(nullptr);
        // The returned pointer holds the hit, which would otherwise go with the list.
        return hits.Count() == 0 ? nullptr : hits.Data()[0];
    }

    /// `pick` answers the nearest hit through a position of the window.
    template <class Picker>
    void ExpectPicksToMatchThePicture(Picker pick) {
        const Vyr::Test::Image ids = DrawIds();
        // More than a fifth of the 1200 pixels must be covered, or an empty picture would agree
        // with picks that find nothing.
        EXPECT_GT(ids.CountOtherThan(Vyr::Test::kClear), kWidth * kHeight / 5);
        int differences = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const vec2<float> center(x + 0.5f, y + 0.5f);
                const AutoPtr<IIntersection> hit = pick(center);
                // Undoes the colour from DrawIds: triangle 4 is drawn with red 5 / 255, which
                // gives 5 - 1 = 4. A pixel without red gives -1, which is kNothing.
                const int drawn = static_cast<int>(std::lround(ids.At(x, y).x * kIdCount)) - 1;
                if ((hit ? hit->FacetIndex() : kNothing) != drawn) {
                    ++differences;
                } else if (hit) {
                    // The hit is in window space, so it can be measured against the pixel centre
                    // it was picked through.
                    EXPECT_LT(Length(hit->IntersectionPoint().xy() - center), 0.01f) << x << ", " << y;
                }
            }
        }
        // The device snaps corners to a fraction of a pixel, which can move an outline across a centre.
        EXPECT_LE(differences, 3);
    }

    static PointRegion PointAt(const vec2<float>& position) {
        PointRegion point(position, 1);
        point.WindowSize({kWidth, kHeight});
        return point;
    }

    std::vector<vec3<float>> mCorners;
    AutoPtr<SimpleMesh> mMesh;
    SelectionContext mSelection;
};

TEST_P(IdBufferPictureTest, PointPicksTheTriangleThatIsDrawn) {
    ExpectPicksToMatchThePicture([&](const vec2<float>& position) {
        PointRegion point = PointAt(position);
        return Pick(point);
    });
}

TEST_P(IdBufferPictureTest, RayThroughThePointPicksTheTriangleThatIsDrawn) {
    ExpectPicksToMatchThePicture([&](const vec2<float>& position) -> AutoPtr<IIntersection> {
        PointRegion point = PointAt(position);
        point.Initialize(*mContext, mSelection);
        const Ray<float> sight = point.GetRay(*mContext);

        RayRegion ray(1e-5f);
        // The inverse of a view matrix places the region in the world at the ray's origin, facing
        // along its direction.
        ray.WorldMatrix(Inverse(ADevMatrix::ComputeViewMatrix(vec3<double>(sight.Origin()),
                                                              vec3<double>(sight.Direction()), {0, 1, 0})),
                        nullptr);
        const AutoPtr<IIntersection> hit = Pick(ray);
        // A ray goes on where the picture ends, at the far plane.
        return hit && hit->IntersectionPoint().z <= 1 ? hit : nullptr;
    });
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Views, IdBufferPictureTest,
                         testing::Values(View{"LeftHandedPerspective", true, true},
                                         View{"RightHandedPerspective", false, true},
                                         View{"LeftHandedOrthographic", true, false},
                                         View{"RightHandedOrthographic", false, false}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace Vyr::Devices
