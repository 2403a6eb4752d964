// A contact sheet of the stock effects that draw on OpenGL.
//
//     solid         Gooch             zebra            depth map
//     gradient      layered           symbols          Bezier curves
//     wide lines    line segments     solid polyline   patterned polyline

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/LayeredEffect.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/effects/builtin/SymbolSetEffect.h"
#include "vyr/effects/builtin/ZebraEffect.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/geometry/SymbolSet.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <numbers>
#include <vector>

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;
using Utilities::NewLineStyleHelper;

namespace {

using Points = std::vector<vec3<float>>;

// Draws twelve effects into a grid of square cells, one function to a cell. PaintSheet walks
// kCells and, for each entry, sets the viewport, activates the shared camera and resets the render
// states before the call, so a cell can change the states without upsetting the next. The cells
// create an effect, set it up and draw it on a knot, a few squares, a set of symbols or some
// lines. Items are drawn as soon as they are made, which lets a cell change one effect and use it
// again.
constexpr int kColumns = 4;
constexpr int kCellPixels = 260;
// Used by the camera and by the range of the depth map, so the two move together.
constexpr float kEyeDistance = 4;
constexpr float kTurn = 2 * std::numbers::pi_v<float>;

constexpr vec4<float> kPaper(0.16f, 0.17f, 0.2f, 1);
constexpr vec4<float> kInks[] = {
    {1, 0.45f, 0.3f, 1}, {1, 0.82f, 0.3f, 1}, {0.4f, 0.85f, 0.6f, 1}, {0.4f, 0.65f, 1, 1}};

// ---- Things to draw. A cell shows x and y from -1 to 1, and a little more.

AutoPtr<RenderItem> NewItem(IRenderGeom* geometry, EffectInstance* look) {
    // No world matrix is set, so the coordinates of the geometry place it directly in the cell.
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(geometry);
    item->EffectInst(look);
    return item;
}

void DrawKnot(ADrawContext& context, EffectInstance* look) {
    const auto knot = Tessellate(context.VirtualDevice(), 200, 24, [](float u, float v) {
        SurfacePoint point = Trefoil(u, v);
        // Brings the components of the unit normal from -1..1 into 0.1..1, so a normal of (0, 0,
        // -1) becomes (0.55, 0.55, 0.1). The solid cell is the one that asks for these colours.
        point.color = {point.normal * 0.45f + vec3<float>(0.55f), 1};
        return point;
    });
    NewItem(knot, look)->Draw(context, true);
}

AutoPtr<RenderItem> NewLineItem(AVirtualDevice& device, EPrimitiveType type, const Points& points,
                                EffectInstance* look) {
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(AcquireFormat(&device, EVertexFormat::Position));
    vertices.AddPositions(std::ssize(points), points.data());
    return NewItem(new SimpleMesh(type, vertices.ToVertexBuffer(&device)), look);
}

/// A path that winds outwards and towards the eye, in so many steps to the turn.
Points Spiral(float stepsPerTurn, float turns) {
    Points points;
    // The product may be fractional, and then the path stops just short of its full length: 13.3
    // steps over 3 turns is 39.9, which gives steps 0 to 39 and so 40 points.
    for (int step = 0; step <= stepsPerTurn * turns; ++step) {
        const float angle = kTurn * step / stepsPerTurn, progress = step / (stepsPerTurn * turns);
        const float radius = 0.2f + 0.68f * progress;
        // The eye is at negative z, so the fall from 1 towards -0.3 brings the path nearer.
        points.push_back({radius * std::cos(angle), radius * std::sin(angle), 1 - 1.3f * progress});
    }
    return points;
}

AutoPtr<ASimpleTexture> NewTexture(AVirtualDevice& device, int width, int height,
                                   const std::function<vec4<float>(vec2<float> centre)>& texelAt) {
    std::vector<vec4<float>> texels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Passes the centre of the texel, hence the halves, and fills row after row, the order
            // in which the upload reads them.
            texels.push_back(texelAt({x + 0.5f, y + 0.5f}));
        }
    }
    AutoPtr<ASimpleTexture> texture;
    device.Caches().Textures().Acquire(
        {.width = width, .height = height, .format = EFORMAT_R32G32B32A32_FLOAT}, texels.data(),
        EResizeMethod::Default, texture);
    return texture;
}

/// A dash and a dot, measured in line widths.
void UseDashDot(ADrawContext& context, APatternedLineEffectInstance& line) {
    constexpr int kTexels = 256;
    constexpr float kPeriod = 7;
    // The last is the first again, a period later.
    constexpr vec2<float> kDashes[] = {{0, 3}, {5, 5}, {kPeriod, kPeriod + 3}};

    // A texel stores the start and end of the nearest dash, the side of it on which the texel lies
    // (0 inside) and the nearest point on it. Texel 145 lies at about 3.98, which is 0.98 from the
    // dash and 1.02 from the dot, so it holds (0, 3, -1, 3). Texel 219 lies at about 6.002, nearer
    // to the repeated dash at 7 than to the dot at 5.
    const auto pattern = NewTexture(context.VirtualDevice(), kTexels, 1, [&](vec2<float> texel) {
        const float at = texel.x * kPeriod / kTexels;
        const auto nearestPoint = [&](vec2<float> dash) { return std::clamp(at, dash.x, dash.y); };
        const vec2<float> dash =
            std::ranges::min(kDashes, {}, [&](vec2<float> d) { return std::abs(nearestPoint(d) - at); });
        return vec4<float>(dash.x, dash.y, (at < dash.x) - (at > dash.y), nearestPoint(dash));
    });
    // The texels hold positions and not colours, so a filter that blended neighbours belonging to
    // different dashes would yield a dash that does not exist. Wrapping repeats the period along
    // the line.
    line.Texture(
        TextureInstance::CreateFromRaster(context, pattern, ETextureFilter::Point, ETextureAddress::Wrap));
    line.Period(kPeriod);
    // Reads the width back from the line, so the caller must set it first. At a width of 10 the
    // period of 7 comes to 70.
    line.Scale(line.LineWidth());
    line.LineScreenPatterned(true);
}

void UseStates(ADrawContext& context, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        AcquireRenderState(&context.VirtualDevice(), Intern(name))->Activate(context, false);
    }
}

/// Lines and symbols have soft edges, and lie on top of each other in the order of their drawing.
void UseBlending(ADrawContext& context) {
    // With the depth test off, nothing but the order of drawing decides what covers what.
    // PaintSheet restores the states for the next cell.
    UseStates(context, {L"FillCullBack", L"ZOff", L"BlendMultOver"});
}

// ---- The cells

void PaintSolid(ADrawContext& context) {
    const auto solid = NewStockInstance<SolidEffectInstance>(context.VirtualDevice(), L"Stock_Solid");
    solid->ColorSource(SolidEffect::ColorSource::VertexColors);
    DrawKnot(context, solid);
}

AutoPtr<GoochEffectInstance> NewGooch(AVirtualDevice& device) {
    const auto gooch = NewStockInstance<GoochEffectInstance>(device, L"Stock_Gooch");
    gooch->LightDirection({0.6f, -0.7f, 0.5f});
    return gooch;
}

void PaintGooch(ADrawContext& context) {
    DrawKnot(context, NewGooch(context.VirtualDevice()));
}

void PaintZebra(ADrawContext& context) {
    const auto zebra = NewStockInstance<ZebraEffectInstance>(context.VirtualDevice(), L"Stock_Zebra");
    zebra->ZebraEffectType(ZebraEffect::_ZebraEffectType::LatitudeRingsNormal);
    zebra->StripeDensity(5);
    DrawKnot(context, zebra);
}

void PaintDepthMap(ADrawContext& context) {
    const auto depth = NewStockInstance<DepthMapEffectInstance>(context.VirtualDevice(), L"Stock_DepthMap");
    depth->Type(DepthMapEffect::Type::Linear);
    // The eye looks along z from -4, so these distances take in z from -0.9 to 0.3 on its axis.
    depth->Range({kEyeDistance - 0.9f, kEyeDistance + 0.3f});
    DrawKnot(context, depth);
}

void PaintGradient(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    const auto gradient = NewStockInstance<GradientEffectInstance>(device, L"Stock_Gradient");
    gradient->Color1(kInks[3]);
    gradient->Color2(kInks[1]);
    for (int type = 0; type < 4; ++type) {
        // Types 0 and 1 take the upper quarters, 2 and 3 the lower ones. A square is 0.92 wide, so
        // the first ends at -0.04 and the second begins at 0.04, leaving a gap of 0.08.
        const vec2<float> topLeft(type % 2 ? 0.04f : -0.96f, type / 2 ? -0.04f : 0.96f);
        gradient->Type(static_cast<GradientEffect::GradientType>(type));
        const auto square = Tessellate(device, 1, 1, [&](float u, float v) {
            return SurfacePoint{{topLeft.x + 0.92f * u, topLeft.y - 0.92f * v, 0}};
        });
        NewItem(square, gradient)->Draw(context, true);
    }
}

void PaintLayered(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    const auto glaze = NewStockInstance<GradientEffectInstance>(device, L"Stock_Gradient");
    glaze->Type(GradientEffect::GradientType::CYLINDRICAL);
    // Both ends have the same red and differ in alpha, so the glaze fades out without a shift in
    // hue.
    glaze->Color1({1, 0.1f, 0.1f, 0});
    glaze->Color2({1, 0.1f, 0.1f, 0.7f});

    const AutoPtr<LayeredEffectInstance> layered =
        NewStockInstance<LayeredEffectInstance>(device, L"Stock_Layered");
    layered->AddLayer(NewGooch(device));
    layered->AddLayer(glaze);
    DrawKnot(context, layered);
}

void PaintSymbols(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    // A disc, a ring and a diamond, side by side.
    constexpr int kShapes = 3, kTexels = 20;
    const auto catalog = NewTexture(device, kShapes * kTexels, kTexels, [](vec2<float> texel) {
        // The offset from the centre of the shape's own square of 20 texels; fmod drops the
        // squares to the left.
        const vec2<float> p = vec2<float>(std::fmod(texel.x, kTexels), texel.y) - vec2<float>(kTexels / 2);
        // Distances to the edge, positive inside; clamping them to 0..1 gives an edge about one
        // texel soft. For the disc, the texel centred at (17.5, 10.5) is about 7.52 from the
        // middle and gets 0.48. The ring covers radii 5 to 9.
        const float inside[] = {8 - Length(p), 2 - std::abs(Length(p) - 7),
                                9.5f - std::abs(p.x) - std::abs(p.y)};
        return vec4<float>(std::clamp(inside[static_cast<int>(texel.x) / kTexels], 0.0f, 1.0f));
    });
    catalog->Atlas(new UniformAtlas(catalog, {kTexels, kTexels}, 0));
    // The symbols below name their shape by its number in the atlas, so there must be one entry
    // for each shape.
    for (int shape = 0; shape < kShapes; ++shape) {
        catalog->Atlas()->Add(nullptr, nullptr, shape, nullptr);
    }

    const AutoPtr<ASymbolSet> set = new ASymbolSet(&device);
    for (const vec3<float>& point : Spiral(13.3f, 3)) {
        // The count before the call is the number of the new symbol: number 5 gets shape 2 and ink
        // 1. Shape and ink together repeat after 12.
        set->Add({set->Count() % kShapes, point, kInks[set->Count() % std::size(kInks)]});
    }
    set->Catalog(catalog);
    set->Update();

    const auto symbols = NewStockInstance<SymbolSetEffectInstance>(device, L"Stock_SymbolSet");
    symbols->Texture(
        TextureInstance::CreateFromRaster(context, catalog, ETextureFilter::Linear, ETextureAddress::Clamp));
    symbols->Scale(kTexels);
    // The spiral comes towards the eye, so later symbols are nearer, and drawing them in order
    // without a depth test still overlaps them correctly.
    UseBlending(context);
    NewItem(set, symbols)->Draw(context, true);
}

void PaintCurves(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    const auto line = NewStockInstance<LineEffectInstance>(device, L"Stock_Line");
    line->BezierCurveEnabled(LineEffect::BezierCurveType::Cubic);
    // Ignores its argument, so the curves share one level of detail whatever their size.
    context.LODforDeviceCB([](float) { return 8.0f; });
    constexpr int kCurves = 17;
    for (int curve = 0; curve < kCurves; ++curve) {
        // t runs from 0 to 1 and the swing from -2.5 to 2.5. The middle curve, number 8, has no
        // swing and is a straight line; the curves all start at (-1, 0).
        const float t = curve / (kCurves - 1.0f), swing = 5 * t - 2.5f;
        line->Color(Lerp(kInks[3], kInks[1], t).xyz());
        NewLineItem(device, PatchList(4),
                    {{-1, 0, 0}, {-0.2f, swing, 0}, {0.6f, -swing / 2, 0}, {1, swing / 4, 0}}, line)
            ->Draw(context, true);
    }
}

void PaintWideLines(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    const auto line = NewStockInstance<LineEffectInstance>(device, L"Stock_Line");
    line->AntialiasEnabled(true);
    line->UseShaderModel4(true);
    line->Lod(LineEffectInstance::MAX_LOD);
    line->MiterAngleLimit(kTurn / 2);
    line->MiterLengthLimit(30);
    // The width of these lines is set on the context, not on the effect as in the styled line
    // cells.
    context.LineWeight(18);
    UseBlending(context);

    const std::pair<LineCapType, LineJoinType> styles[] = {{LineCapType::None, LineJoinType::Bevel},
                                                           {LineCapType::Round, LineJoinType::Round},
                                                           {LineCapType::Square, LineJoinType::Miter},
                                                           {LineCapType::Triangle, LineJoinType::Diamond}};
    for (int row = 0; row < std::ssize(styles); ++row) {
        // Each end is repeated, as its own neighbour.
        Points zigzag;
        // A strip with adjacency uses its first and last vertex just as neighbours, so these seven
        // give four visible segments.
        for (const int corner : {0, 0, 1, 2, 3, 4, 4}) {
            // Odd corners rise by 0.4 and rows lie 0.46 apart, so neighbouring zigzags do not
            // share any height.
            zigzag.push_back({0.42f * corner - 0.84f, 0.5f - 0.46f * row + 0.4f * (corner % 2), 0});
        }
        line->LineCap(styles[row].first);
        line->LineJoin(styles[row].second);
        line->Color(kInks[row].xyz());
        // The core is drawn in the opaque pass and the fringe in the transparent one.
        for (const bool transparent : {true, false}) {
            // The fringe goes first and the core covers its inner part. Ending on false also
            // leaves the context in the opaque pass for the cells after this one.
            context.TransparentPass(transparent);
            NewLineItem(device, EPrimitiveType::LineStripAdjacency, zigzag, line)->Draw(context, true);
        }
    }
}

void PaintSegments(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    const auto solid = NewStockInstance<SolidLineSegmentEffectInstance>(device, L"Stock_SolidLineSegment");
    const auto dashed =
        NewStockInstance<PatternedLineSegmentEffectInstance>(device, L"Stock_PatternedLineSegment");
    solid->LineWidth(16);
    dashed->LineWidth(10);
    UseDashDot(context, *dashed);
    UseBlending(context);

    // Six lines, 0.31 apart, bring the last one to -0.77, so the stack is centred in the cell.
    float y = 0.78f;
    for (int cap = 0; cap < 3; ++cap) {
        for (AStyledLineEffectInstance* line :
             std::initializer_list<AStyledLineEffectInstance*>{solid, dashed}) {
            // Both effects are driven through their common base, so a solid and a dashed line with
            // the same cap and ink follow one another.
            line->LeftCapType(cap);
            line->RightCapType(cap);
            line->LineColor(kInks[cap]);
            const auto plain = NewLineItem(device, EPrimitiveType::LineList,
                                           {{-0.9f, y - 0.1f, 0}, {0.9f, y + 0.1f, 0}}, line);
            // The effects do not draw the plain line list; the helper makes the item they need
            // from it. The AutoPtr keeps that item until its draw is done.
            AutoPtr<RenderItem>(NewLineStyleHelper::ConvertToNewLineSegmentRenderItem(&device, plain))
                ->Draw(context, true);
            y -= 0.31f;
        }
    }
}

void DrawPolyline(ADrawContext& context, AStyledLineEffectInstance* line, bool patterned) {
    AVirtualDevice& device = context.VirtualDevice();
    // The line must be fully set up by the caller, because it is converted and drawn right here.
    // The few steps to the turn leave clear corners at which the joins can be seen.
    const auto plain = NewLineItem(device, EPrimitiveType::LineStrip, Spiral(5.2f, 3.3f), line);
    const AutoPtr<RenderItem> quads = NewLineStyleHelper::ConvertToNewPolylineRenderItem(
        &device, plain, /*withDistance=*/patterned, /*screenSpace=*/true, /*cacheMatrix=*/false);
    UseBlending(context);
    quads->Draw(context, true);
}

void PaintSolidPolyline(ADrawContext& context) {
    const auto line =
        NewStockInstance<SolidPolylineEffectInstance>(context.VirtualDevice(), L"Stock_SolidPolyline");
    line->LineWidth(11);
    line->RightCapType(AStyledLineEffect::TRIANGULAR_CAP);
    line->LineColor(kInks[3]);
    DrawPolyline(context, line, false);
}

void PaintPatternedPolyline(ADrawContext& context) {
    const auto line = NewStockInstance<PatternedPolylineEffectInstance>(context.VirtualDevice(),
                                                                        L"Stock_PatternedPolyline");
    line->LineWidth(8);
    line->LineColor(kInks[1]);
    // Must follow LineWidth, from which the scale of the pattern is taken: a width of 8 makes the
    // period 56.
    UseDashDot(context, *line);
    DrawPolyline(context, line, true);
}

// The position in this list is the position on the sheet, row by row from the top left.
constexpr void (*kCells[])(ADrawContext&) = {
    PaintSolid,   PaintGooch,  PaintZebra,     PaintDepthMap, PaintGradient,      PaintLayered,
    PaintSymbols, PaintCurves, PaintWideLines, PaintSegments, PaintSolidPolyline, PaintPatternedPolyline};
// A whole division, so the number of cells must be a multiple of the columns: a thirteenth cell
// would still leave three rows and fall outside the picture.
constexpr int kRows = std::size(kCells) / kColumns;

void PaintSheet(ADrawContext& context) {
    AVirtualDevice& device = context.VirtualDevice();
    // The projection is square like the cells. At a distance of 4, an angle of 0.55 shows about
    // 1.13 to either side of the middle, slightly more than the range the cells draw in.
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(
        new SharedMatrix(ADevMatrix::LookAtMatrix({0, 0, -kEyeDistance}, {}, {0, 1, 0})),
        new SharedMatrix(ADevMatrix::ComputeFOVProjection(0.55f, 1, 1, 2 * kEyeDistance, true)));

    for (int cell = 0; cell < std::ssize(kCells); ++cell) {
        // The remainder gives the column and the quotient the row: cell 6 is column 2, row 1, and
        // starts at pixel (520, 260).
        const vec2<float> corner(vec2(cell % kColumns, cell / kColumns) * kCellPixels);
        const _Box2 viewport(corner, corner + vec2<float>(kCellPixels));
        device.SetViewport(&viewport);
        camera->Activate(context);
        // Undoes what the last cell left behind. The curves, for one, follow the symbols and set
        // no states of their own, so they would otherwise be drawn blended and without a depth
        // test.
        UseStates(context, {L"MSAAFillCullBack", L"ZLess", L"BlendOff"});
        kCells[cell](context);
    }
}

} // namespace

int main(int argc, char** argv) {
    return PaintPicture(argc, argv, vec2(kColumns, kRows) * kCellPixels, kPaper, PaintSheet);
}
