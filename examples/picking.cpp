// Picks in one scene with six regions, and paints what each of them hits. The rectangle, the circle and the
// lasso are drawn on the screen and select all the way through; the ball and the box stand in the scene; the
// point finds the nearest item under it.

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/selection/CircleRegion.h"
#include "vyr/selection/CubeRegion.h"
#include "vyr/selection/LassoRegion.h"
#include "vyr/selection/PointRegion.h"
#include "vyr/selection/RectangleRegion.h"
#include "vyr/selection/SphereRegion.h"
#include "vyr/system/caches/CacheAccess.h"

#include <numbers>
#include <numeric>
#include <vector>

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

namespace {

using Outline = std::vector<vec2<float>>;

// Draws hills and three knots, runs six region picks on them and paints the hits over the surface.
// The camera has to be active before the Scene is built, because the constructor draws and
// DrawOutline turns pixels into world points through the same context. PickInWorld and
// PickOnScreen set up a region and hand it to Scene::Pick, which gathers the hits of the items for
// Paint. Paint reads the corners of what was hit back from the mesh buffers, tints them and passes
// them to Draw.
constexpr vec2<float> kWindow(800, 500);
constexpr vec4<float> kSky(0.93f, 0.94f, 0.96f, 1);
constexpr vec3<float> kToSun(-0.45f, 0.8f, -0.4f);
constexpr vec3<float> kBlue(0.2f, 0.5f, 1), kOrange(1, 0.55f, 0.1f), kGreen(0.2f, 0.75f, 0.35f),
    kRed(0.95f, 0.25f, 0.25f), kViolet(0.65f, 0.4f, 0.95f), kYellow(1, 0.85f, 0.15f);

/// The solid effect is unlit, so the sunlight is baked into the vertex colours.
SurfacePoint Sunlit(SurfacePoint point) {
    // With a unit normal the dot product runs from -1 to 1, so the shade stays between about 0.32
    // and 0.92 and needs no clamping.
    point.color = {vec3<float>(0.62f + 0.3f * Dot(point.normal, kToSun)), 1};
    return point;
}

SurfacePoint Hills(float u, float v) {
    const float x = 7 * u - 3.5f, z = 2.5f - 5 * v;
    // The normal of a height field y(x, z) is (-dy/dx, 1, -dy/dz). Its 0.3 is the height 0.15
    // times the 2 inside the sine and cosine, so a change to the height below must be carried over
    // here.
    const vec3<float> normal(-0.3f * std::cos(2 * x) * std::cos(2 * z), 1,
                             0.3f * std::sin(2 * x) * std::sin(2 * z));
    return Sunlit({{x, 0.15f * std::sin(2 * x) * std::cos(2 * z), z}, Normalize(normal)});
}

/// A closed curve whose radius swells and shrinks five times by `ripple`.
Outline Loop(const vec2<float>& center, float radius, float ripple = 0) {
    // The first point is not repeated at the end, since DrawOutline closes the curve. A radius of
    // 60 with a ripple of 18 swings between 42 and 78.
    constexpr int kPoints = 60;
    Outline points;
    for (int k = 0; k < kPoints; ++k) {
        const float angle = 2 * std::numbers::pi_v<float> * k / kPoints;
        points.push_back(center + vec2<float>(std::cos(angle), std::sin(angle)) *
                                      (radius + ripple * std::sin(5 * angle)));
    }
    return points;
}

/// The positions in a mesh's index buffer of the corners of what was hit.
std::vector<int> CornersOf(const IIntersection& hit) {
    // A triangle takes three indices, so facet 2 starts at 6. Its edge 2 runs from the last corner
    // back to the first and gives {8, 6}, which is what the modulo is for.
    const int first = 3 * hit.FacetIndex();
    switch (hit.SelectionLevel()) {
        case ESelectionLevel::Facet: return {first, first + 1, first + 2};
        case ESelectionLevel::Edge: return {first + hit.Index(), first + (hit.Index() + 1) % 3};
        default: {
            std::vector<int> all(3 * hit.HitGeom()->PrimitiveCount());
            std::iota(all.begin(), all.end(), 0);
            return all;
        }
    }
}

class Scene {
public:
    explicit Scene(ADrawContext& context);

    /// Asks every item what the region hits, and paints that.
    void Pick(ISelectionRegion& region, ESelectionType type, ESelectionLevel level, const vec3<float>& paint,
              ESelectionHint hint = ESelectionHint::None);
    /// Draws a closed line over the picture, given in pixels.
    void DrawOutline(const Outline& outline, const vec3<float>& paint);

private:
    AutoPtr<RenderItem> NewItem(IRenderGeom* geometry, const ADevMatrix& world = {}) const;
    void Paint(const IIntersectionList& hits, EPrimitiveType type, const vec3<float>& paint);
    void Draw(EPrimitiveType type, VertexBufferBuilder& vertices);

    ADrawContext& mContext;
    AVirtualDevice& mDevice;
    AVertexFormat* mColoredPoints;
    // Shared by the items, the painted hits and the outlines. Building it takes mDevice, so it
    // must stay declared after that.
    AutoPtr<SolidEffectInstance> mLook;
    std::vector<AutoPtr<RenderItem>> mItems;
};

Scene::Scene(ADrawContext& context)
    : mContext(context),
      mDevice(context.VirtualDevice()),
      mColoredPoints(AcquireFormat(&mDevice, EVertexFormat::Position | EVertexFormat::FloatColor)),
      mLook(NewStockInstance<SolidEffectInstance>(mDevice, L"Stock_Solid")) {
    mLook->ColorSource(SolidEffect::ColorSource::VertexColors);
    mItems.push_back(NewItem(Tessellate(mDevice, 84, 60, Hills)));
    // The three knots share one mesh and differ in their world matrices, so Paint has to apply the
    // matrix of the item that was hit.
    const auto knot = Tessellate(mDevice, 160, 14, [](float u, float v) { return Sunlit(Trefoil(u, v)); });
    for (const float x : {-2.2f, 0.0f, 2.2f}) {
        mItems.push_back(NewItem(knot, Translation({x, 1.1f, 1.2f, 0})));
    }
    for (RenderItem* item : mItems) {
        item->Draw(context, true);
    }
}

AutoPtr<RenderItem> Scene::NewItem(IRenderGeom* geometry, const ADevMatrix& world) const {
    AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(geometry);
    item->EffectInst(mLook);
    item->WorldMatrix(new SharedMatrix(world));
    return item;
}

void Scene::Pick(ISelectionRegion& region, ESelectionType type, ESelectionLevel level,
                 const vec3<float>& paint, ESelectionHint hint) {
    SelectionContext selection;
    selection.SelectionType(type);
    selection.SelectionHint(hint);
    // A region measured in pixels needs the window size before Initialize; one without this
    // interface skips the step.
    if (auto* onScreen = InterfaceCast<ISelectionRegion2D>(&region)) {
        onScreen->WindowSize(kWindow);
    }
    region.Initialize(mContext, selection);
    mContext.SelectionRegion(&region);

    NodeState query, node;
    query.SelectionLevel(level);
    IIntersectionList hits;
    for (RenderItem* item : mItems) {
        // Starts again from the requested level, so that the all-inside flag of one item does not
        // carry over to the next.
        node.Reset(query);
        // The regions are compared in world space, so the model box goes through the item's matrix
        // first. An item whose box lies outside is skipped without a test of its triangles.
        SBox3 bounds(item->RenderGeometry()->ModelBox());
        const EISect where =
            region.CompareToBoundingBox(selection, node, bounds.TransformAndRebox(*item->WorldMatrix()));
        if (where != EISect::Outside) {
            node.IsAllInside(where == EISect::Inside);
            item->RenderGeometry()->SelectTest(mContext, selection, node, nullptr, nullptr, item, &hits);
        }
    }
    // The region is a local of the caller, so the context must not go on referring to it after the
    // pick.
    mContext.SelectionRegion(nullptr);

    // Two triangles that share an edge can both report it, which would put the same line into the
    // buffer twice.
    hits.RemoveDuplicateEdges();
    // Must agree with CornersOf, which gives two corners for an edge and a multiple of three for a
    // facet or an item.
    Paint(hits, level == ESelectionLevel::Edge ? EPrimitiveType::LineList : EPrimitiveType::TriangleList,
          paint);
}

void Scene::Paint(const IIntersectionList& hits, EPrimitiveType type, const vec3<float>& paint) {
    // Without this lift along the normal, the painted triangles would coincide with the surface
    // already drawn there and compete with it in depth.
    constexpr float kAboveSurface = 0.008f;
    VertexBufferBuilder painted;
    painted.SetVertexFormat(mColoredPoints);
    for (IIntersection* hit : hits) {
        const auto* mesh = InterfaceCast<SimpleMesh>(hit->HitGeom());
        const MappedIndices indices(mesh->IndexBuffer());
        MappedVertices vertices(mesh->VertexBuffer());
        const auto positions = vertices.Field<const vec3<float>>(EVertexFieldUsage::Position);
        const auto normals = vertices.Field<const vec3<float>>(EVertexFieldUsage::Normal);
        for (const int corner : CornersOf(*hit)) {
            // A corner is a place in the index buffer, so it goes through indices to reach its
            // vertex. The shade is worked out anew and multiplied by the paint: a shade of 0.8
            // with kBlue gives (0.16, 0.4, 0.8).
            const SurfacePoint point = Sunlit({positions[indices[corner]], normals[indices[corner]]});
            painted.AddVertex(
                hit->HitItem()->WorldMatrix()->TransformPoint(point.position + point.normal * kAboveSurface),
                {}, point.color * vec4<float>(paint, 1), {});
        }
    }
    Draw(type, painted);
}

void Scene::DrawOutline(const Outline& outline, const vec3<float>& paint) {
    constexpr float kBehindNearPlane = 0.01f;
    VertexBufferBuilder line;
    line.SetVertexFormat(mColoredPoints);
    // Runs one step past the end, where the modulo brings back the first point: 60 points give 61
    // vertices. The outline must not be empty, as its size is the divisor.
    for (std::size_t k = 0; k <= outline.size(); ++k) {
        const vec3<float> pixel(outline[k % outline.size()], kBehindNearPlane);
        line.AddVertex(Utilities::TransformHelper::TargetToWorld(mContext, pixel), {}, {paint * 0.5f, 1}, {});
    }
    Draw(EPrimitiveType::LineStrip, line);
}

void Scene::Draw(EPrimitiveType type, VertexBufferBuilder& vertices) {
    NewItem(new SimpleMesh(type, vertices.ToVertexBuffer(&mDevice)))->Draw(mContext, true);
}

void PickOnScreen(Scene& scene) {
    const _Box2 frame(330, 95, 470, 165);
    RectangleRegion rectangle;
    rectangle.Min(frame.min);
    rectangle.Max(frame.max);
    scene.Pick(rectangle, ESelectionType::Inside, ESelectionLevel::Facet, kBlue);
    // The last two corners are swapped so that the line walks round the frame; in index order it
    // would cross itself.
    scene.DrawOutline({frame[0], frame[1], frame[3], frame[2]}, kBlue);

    constexpr vec2<float> kCenter(185, 335);
    constexpr float kRadius = 55;
    CircleRegion circle(kCenter, kRadius);
    scene.Pick(circle, ESelectionType::Touch, ESelectionLevel::Edge, kRed);
    scene.DrawOutline(Loop(kCenter, kRadius), kRed);

    const Outline flower = Loop({400, 325}, 60, 18);
    LassoRegion lasso;
    lasso.WindowSize(kWindow);
    for (const vec2<float>& point : flower) {
        lasso.Add(point);
    }
    scene.Pick(lasso, ESelectionType::Touch, ESelectionLevel::Facet, kGreen);
    scene.DrawOutline(flower, kGreen);

    constexpr vec2<float> kCursor(215, 125);
    PointRegion point(kCursor, 3);
    // Item level paints the whole mesh of the item found, not just the triangle under the cursor.
    scene.Pick(point, ESelectionType::Touch, ESelectionLevel::Item, kYellow, ESelectionHint::NearestOnly);
    scene.DrawOutline(Loop(kCursor, 4), {});
}

void PickInWorld(Scene& scene) {
    SphereRegion ball({2.5f, 0.4f, 0.9f}, 0.9f);
    scene.Pick(ball, ESelectionType::Touch, ESelectionLevel::Facet, kOrange);

    CubeRegion box;
    box.Min(vec3<float>(-0.5f));
    box.Max(vec3<float>(0.5f));
    // The cube is defined about its own origin, and this matrix turns it by 0.5 radians and places
    // it in the scene.
    box.WorldMatrix(new SharedMatrix(ADevMatrix(RotationY(0.5f)) * Translation({1.9f, 0, -1.2f, 0})),
                    nullptr);
    scene.Pick(box, ESelectionType::Inside, ESelectionLevel::Facet, kViolet);
}

} // namespace

int main(int argc, char** argv) {
    return PaintPicture(argc, argv, vec2<int>(kWindow), kSky, [](ADrawContext& context) {
        const AutoPtr<ARenderCamera> camera = new ARenderCamera(
            new SharedMatrix(ADevMatrix::LookAtMatrix({0, 4, -7}, {0, 0.2f, 0}, {0, 1, 0})),
            new SharedMatrix(ADevMatrix::ComputeFOVProjection(0.62f, kWindow.x / kWindow.y, 1, 20, true)));
        camera->Activate(context);
        Scene scene(context);
        PickInWorld(scene);
        PickOnScreen(scene);
    });
}
