// The line effect's GLSL text, against pixels that are computed here.

#include "LinePictureFixture.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateSetter.h"

#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Curve = LineEffect::BezierCurveType;
using Usage = EVertexFieldUsage;
using enum EVertexFieldType;

constexpr float kPi = std::numbers::pi_v<float>;
// A positive distance far larger than the picture. In a std::min over several shapes it gives way
// to the others, and alone it means background.
constexpr float kOutside = 1e9f;

// Holds the line under test and builds its meshes. A weight of 22 covers a radius of 11.5: half
// the weight plus half of the one-pixel gradient.
class LinePicture : public LinePictureFixture {
protected:
    /// With a gradient of one pixel, which every line has that does not run close to an axis.
    static constexpr float kWeight = 22, kRadius = 11.5f;

    // A failed ASSERT_TRUE leaves this helper only, not the test that called it, so the detail and
    // the weight then keep their old values. The highest level of detail lets round caps and joins
    // be compared with true circles.
    void Widen() {
        mLine->ExtrusionEnabled(true);
        ASSERT_TRUE(mLine->UseShaderModel4(true));
        mLine->Lod(LineEffectInstance::MAX_LOD);
        mContext->LineWeight(kWeight);
    }

    /// A line with adjacency whose points lie at different distances.
    AutoPtr<SimpleMesh> Polyline(const std::vector<Point>& pixels) {
        std::vector<vec3<float>> points;
        // Each segment becomes four points: the one before it, its two ends and the one after it.
        // At the ends of the line, where a neighbour is missing, the end point is repeated. Three
        // points thus give the indices 0, 0, 1, 2 and 0, 1, 2, 2, while fewer than two give an
        // empty list.
        for (int segment = 0, last = std::ssize(pixels) - 1; segment < last; ++segment) {
            for (const int i :
                 {std::max(segment - 1, 0), segment, segment + 1, std::min(segment + 2, last)}) {
                // The distances are 2, 5 and 8 for three points. A fourth point would lie at 11,
                // beyond kFar, so lines built here can have three points at most.
                points.push_back(PointAt(pixels[i], 2.0f + 3 * i));
            }
        }
        return MeshOf(EPrimitiveType::LineListAdjacency, {Positions(points)});
    }

    /// From side to side along row 47, from a red start to a blue end.
    AutoPtr<SimpleMesh> Row() {
        return MeshOf(EPrimitiveType::LineList, {Positions({PointAt({0, 48.5f}, 5), PointAt({96, 48.5f}, 5)}),
                                                 {Usage::Color, Float4, {1, 0, 0, 0.2f, 0, 0, 1, 0.2f}},
                                                 {TexCoordUsage(0), Float2, {0, 0, 1, 0}},
                                                 {Usage::DrawOrderZ, Float1, {0.9f}}});
    }

    Image Picture(SimpleMesh* mesh) {
        return Render([&] { Draw(mesh, mLine); });
    }

    AutoPtr<LineEffectInstance> mLine = NewStockInstance<LineEffectInstance>(mDevice, L"Stock_Line");
};

TEST_F(LinePicture, EachSourceOfColourAndOpacityReachesThePixel) {
    const auto atQuarter = [&] { return Picture(Row()).At(23, 47); };
    // How far along the line the centre of column 23 lies, about 0.245. It is the weight of the
    // blue end and also the texture coordinate there, which falls into the left one of two texels.
    const float t = 23.5f / kSize;
    mLine->Color({0.2f, 0.4f, 0.6f});
    mLine->Opacity(0.8f);
    mContext->ExtraColorAndAlpha({1, 0.5f, 0, 0.5f});
    // The colour comes from the parameter, while the opacity is multiplied by the context's alpha:
    // 0.8 * 0.5 = 0.4.
    EXPECT_THAT(Picture(Row()),
                SamePixels(Image(kSize, kSize).Fill(0, 47, kSize, 48, {0.2f, 0.4f, 0.6f, 0.4f})));
    // From here on the context's alpha no longer counts, so the opacity stays 0.8.
    mLine->OpacityOverrideable(false);
    mLine->ColorSource(LineEffect::ColorSource::ExtraColor);
    EXPECT_THAT(atQuarter(), IsColor({1, 0.5f, 0, 0.8f}));
    mLine->ColorSource(LineEffect::ColorSource::VertexColors);
    EXPECT_THAT(atQuarter(), IsColor({1 - t, 0, t, 0.8f}));
    // The vertices' alpha of 0.2 replaces the opacity and is not multiplied by it, which would
    // give 0.16.
    mLine->VertexColorAlphaFlag(true);
    EXPECT_THAT(atQuarter(), IsColor({1 - t, 0, t, 0.2f}));

    mLine->ColorSource(LineEffect::ColorSource::Parameter);
    mLine->Texture(TextureInstance::CreateFromRaster(*mContext,
                                                     MakeTexture(Image(2, 1, {{1, 0.5f, 0, 0.5f}, kBlue})),
                                                     ETextureFilter::Point, ETextureAddress::Wrap));
    // The texture multiplies the colour, (0.2 * 1, 0.4 * 0.5, 0.6 * 0), and its alpha is ignored
    // until the flag is set.
    EXPECT_THAT(atQuarter(), IsColor({0.2f, 0.2f, 0, 0.8f}));
    mLine->TextureAlphaFlag(true);
    mLine->TextureBlendMode(LineEffect::TextureBlendMode::Decal);
    // A decal mixes by the texture's alpha of 0.5, so red is halfway between 0.2 and 1, which is
    // 0.6. The opacity becomes 0.8 * 0.5 = 0.4.
    EXPECT_THAT(atQuarter(), IsColor({0.6f, 0.45f, 0.3f, 0.4f}));
    // Half a texture further on, 0.245 becomes 0.745 and falls into the blue texel. Its alpha is
    // 1, so the decal hides the line's own colour and leaves the opacity at 0.8.
    mLine->Texture()->Transform(Translation({0.5f, 0, 0, 0}));
    mLine->Texture(mLine->Texture());
    EXPECT_THAT(atQuarter(), IsColor({0, 0, 1, 0.8f}));
}

TEST_F(LinePicture, SwitchingColourInterpolationOffTakesEffectOnAnUnchangedInstance) {
    mLine->ColorSource(LineEffect::ColorSource::VertexColors);
    // With interpolation, red has dropped to 1 - 90.5 / 96, about 0.06, at column 90. This draw
    // also comes first so that the line has already been used when the state changes; a variant
    // chosen once and kept would fail below.
    EXPECT_LT(Picture(Row()).At(90, 47).x, 0.1f);
    const Image flat = Render([&] {
        StateSetter states(mDevice);
        states.ColorInterpolationEnable(false);
        states.CommitNewStates();
        Draw(Row(), mLine);
    });
    // Without interpolation the red of the first vertex holds for the full width, so the 96 pixels
    // of the row are counted.
    EXPECT_EQ(flat.Count(kRed), kSize);
}

TEST_F(LinePicture, TheContextOrdersClipsTestsAndAccumulates) {
    mLine->UseDrawOrderZ(true);
    mContext->DrawOrderZ(0.7f);
    Picture(Row());
    // The context's 0.7 and the vertices' 0.9 are added and 1 is taken off, which gives 0.6.
    // OpenGL maps depth from -1..1 to 0..1, so 0.8 is stored.
    EXPECT_NEAR(ReadBack(mDepthTarget).At(5, 47).x, 0.5 + 0.5 * (0.7 + 0.9 - 1), 1e-6);

    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // Keeps the side where x + 0.5 is positive. The edge at x = -0.5 is seen at pixel (-0.5 + 1) *
    // 48 = 24, so columns 24 to 95 remain.
    planes->Add({1, 0, 0, 0.5f});
    mContext->ClippingPlanes(planes);
    EXPECT_THAT(Picture(Row()), SamePixels(Image(kSize, kSize).Fill(24, 47, kSize, 48, kWhite)));

    // The settings above stay in force, so the columns read from here on must lie right of the
    // clipping edge, as 50 does. White at an opacity of 0.4 is accumulated as 0.4 in each of the
    // four channels, and the second target receives 1 for the one layer.
    mLine->Opacity(0.4f);
    mContext->ActiveGraphicScheme().OITMode(EOITMode::WeightedAverage);
    const AutoPtr<ATarget> counts = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
    RenderInto({mColorTarget, counts}, nullptr, [&] { Draw(Row(), mLine); });
    EXPECT_THAT(ReadBack(mColorTarget).At(50, 47), IsColor(Color(0.4f)));
    EXPECT_THAT(ReadBack(counts).At(50, 47), IsColor(kWhite));

    // An alpha of 0.4 is not greater than 0.5, so nothing is drawn.
    mContext->AlphaTestEnabled(true);
    mContext->AlphaTestFunction(ECompare::Greater);
    mContext->AlphaTestReference(0.5f);
    EXPECT_THAT(Picture(Row()), AllPixels(kClear));
}

TEST_F(LinePicture, EachCapHasItsShapeAtBothEnds) {
    // Each function takes how far a pixel lies beyond the end and how far off the axis, and is
    // negative inside the cap. It is asked only beyond an end, where a missing cap returns a
    // positive distance and so leaves background.
    const std::pair<LineCapType, float (*)(float, float)> caps[] = {
        {LineCapType::None, [](float beyond, float) { return beyond; }},
        {LineCapType::Round, [](float beyond, float across) { return std::hypot(beyond, across) - kRadius; }},
        {LineCapType::Triangle, [](float beyond, float across) { return beyond + across - kRadius; }},
        {LineCapType::Square, [](float beyond, float across) { return std::max(beyond, across) - kRadius; }}};
    const Point start(20, 26), end(74, 66);
    // The two ends lie at distances 2 and 5, so a width that shrank with the distance would miss
    // the radius, which is the same in pixels at both ends.
    UsePerspective(true);
    Widen();
    for (const auto& [cap, distanceOfCap] : caps) {
        SCOPED_TRACE(ToBits(cap));
        mLine->LineCap(cap);
        ExpectShape(
            Picture(Polyline({start, end})),
            [&, distanceOfCap = distanceOfCap](Point p) {
                const SegmentPlace place(p, start, end);
                return place.Beyond() > 0 ? distanceOfCap(place.Beyond(), place.across)
                                          : place.across - kRadius;
            },
            0.25f);
    }

    // At the lowest level of detail a half disc has two steps.
    mLine->LineCap(LineCapType::Triangle);
    const Image pointed = Picture(Polyline({start, end}));
    mLine->LineCap(LineCapType::Round);
    mLine->Lod(0);
    EXPECT_THAT(Picture(Polyline({start, end})), SamePixels(pointed));
}

TEST_F(LinePicture, EachJoinFillsTheOuterSideOfATurn) {
    UsePerspective(true);
    Widen();
    // The line turns by 103 degrees, where its bevel lies 7.1 pixels from the corner and its mitre's
    // tip 18.6, and by 40 degrees, where the first joins alone are drawn.
    const struct {
        Point a, b, c;
        std::size_t joins;
    } turns[] = {{{12, 20}, {62, 44}, {33, 82}, 8}, {{12, 20}, {50, 40}, {70, 90}, 3}};
    for (const auto& [a, b, c, joinCount] : turns) {
        // Half the angle between the two directions. The outer corner of each body lies at kRadius
        // from the turn, this angle off the bisector.
        const float half = std::acos(Dot(Normalize(b - a), Normalize(c - b))) / 2;
        // The distance from an edge whose normal is that angle off the bisector, of a point given along and
        // across it.
        const auto edge = [](Point p, float angle, float reach) {
            return p.x * std::cos(angle) + p.y * std::sin(angle) - reach;
        };
        // The bevel is the chord between the two outer corners, at right angles to the bisector.
        // The mitre prolongs the outer edges of the bodies, so its normal is tilted by the full
        // half angle. Points come with a distance across that is never negative, so one edge
        // describes both mirrored halves.
        const auto bevel = [&](Point p) { return edge(p, 0, kRadius * std::cos(half)); };
        const auto mitre = [&](Point p) { return edge(p, half, kRadius); };
        const auto open = [](Point) { return kOutside; };
        // The mitre rows cover its limits in turn. The sharp turn exceeds the default angle limit
        // of 90 degrees and falls back to a bevel. With the angle allowed, a length limit of 0
        // leaves the gap open, 20 reaches past the tip and changes nothing, and 12 cuts the tip
        // off 12 pixels from the corner. The diamond's edge runs from an outer corner to the point
        // at kRadius on the bisector.
        const struct {
            LineJoinType join;
            std::function<float(Point)> distanceAt;
            float angleLimit = kPi / 2, lengthLimit = 0;
        } joins[] = {
            {LineJoinType::None, open},
            {LineJoinType::Bevel, bevel},
            {LineJoinType::Round, [](Point p) { return Length(p) - kRadius; }},
            {LineJoinType::Diamond, [&](Point p) { return edge(p, half / 2, kRadius * std::cos(half / 2)); }},
            {LineJoinType::Miter, bevel},
            {LineJoinType::Miter, open, kPi, 0},
            {LineJoinType::Miter, mitre, kPi, 20},
            {LineJoinType::Miter, [&](Point p) { return std::max(mitre(p), p.x - 12); }, kPi, 12}};

        // The incoming direction minus the outgoing one points to the outer side of the turn: (1,
        // 0) followed by (0, 1) gives a vector along (1, -1).
        const Point bisector = Normalize(Normalize(b - a) - Normalize(c - b));
        for (std::size_t row = 0; row < joinCount; ++row) {
            SCOPED_TRACE(testing::Message() << "turn of " << 2 * half << ", join " << row);
            mLine->LineJoin(joins[row].join);
            mLine->MiterAngleLimit(joins[row].angleLimit);
            mLine->MiterLengthLimit(joins[row].lengthLimit);
            // Reversing the points turns the line the other way but covers the same pixels, so one
            // expectation serves both directions.
            for (const bool turnsLeft : {true, false}) {
                if (joinCount > 3 && turnsLeft != (row % 2 == 0)) {
                    continue; // The sharp turn takes each side in turn.
                }
                ExpectShape(
                    Picture(turnsLeft ? Polyline({a, b, c}) : Polyline({c, b, a})),
                    [&, a = a, b = b, c = c](Point p) {
                        const SegmentPlace first(p, a, b), second(p, b, c), off(p, b, b + bisector);
                        // The wedge past the end of the first segment and before the start of the
                        // second. The join's shape counts only in there, because its edges would
                        // otherwise also claim pixels along the bodies.
                        const bool inGap = first.along > first.length && second.along < 0;
                        // The smallest of the signed distances is the union of the two bodies and
                        // the join. Within a body the larger one counts, since a pixel must lie
                        // both between the ends and within the radius.
                        return std::min({std::max(first.Beyond(), first.across - kRadius),
                                         std::max(second.Beyond(), second.across - kRadius),
                                         inGap ? joins[row].distanceAt({off.along, off.across}) : kOutside});
                    },
                    0.1f);
            }
        }
    }
}

TEST_F(LinePicture, TheCoreIsDrawnInTheOpaquePassAndTheFringeInTheTransparentOne) {
    // The radius is half the weight plus half the gradient: 4 + 0.5 for a gradient of 1, and 4 + 1
    // for the line close to the x axis, whose gradient is 2. Thin lines are widened to whole
    // pixels, so 1.7 gives the 1.5 of a weight of 2, and 0.5 gives the 1 of a weight of 1.
    const struct {
        Point end;
        float weight, radius, gradient;
    } lines[] = {
        {{80, 70}, 8, 4.5f, 1}, {{82, 31}, 8, 5, 2}, {{80, 70}, 1.7f, 1.5f, 1}, {{80, 70}, 0.5f, 1, 1}};
    const Point start(14.2f, 20.1f);
    UsePerspective(true);
    Widen();
    mLine->AntialiasEnabled(true);
    mLine->LineCap(LineCapType::Square);
    for (const auto& line : lines) {
        mContext->LineWeight(line.weight);
        for (const bool fringe : {false, true}) {
            SCOPED_TRACE(testing::Message() << "line " << &line - lines << (fringe ? ", fringe" : ", core"));
            mContext->TransparentPass(fringe);
            ExpectPixels(Picture(Polyline({start, line.end})), [&](Point p) -> std::optional<Color> {
                const SegmentPlace place(p, start, line.end);
                // Falls from 1 to 0 over the gradient at the outline. With a radius of 4.5 and a
                // gradient of 1, a pixel 4 off the axis has a coverage of 0.5. The larger of the
                // two distances describes a body with square caps.
                const float coverage = (line.radius - std::max(place.across, place.Beyond())) / line.gradient;
                // Close to 0 and 1, rounding decides which pass draws a pixel, or whether one
                // does, so these pixels are not judged.
                if (std::abs(coverage) < 0.01f || std::abs(coverage - 1) < 0.01f) {
                    return std::nullopt;
                }
                // A covered pixel belongs to one pass: the core takes a coverage of 1 and more,
                // and the fringe takes what lies between 0 and 1 and writes it as alpha.
                return coverage > 0 && fringe == (coverage < 1) ? Color(1, 1, 1, std::min(coverage, 1.0f))
                                                                : kClear;
            });
        }
    }
}

TEST_F(LinePicture, WithoutGeometryStagesTheVerticesBringTheirExtrusion) {
    // A positive length asks for a gradient of two pixels.
    constexpr float kLength = 48;
    // The first two vertices and the last two share the same places, so the strip has no height of
    // its own. The vectors (0, 1, 0) and (0, -1, 0) move the pairs apart by half the weight: 3
    // pixels each way from y = 48, which fills rows 45 to 50.
    const auto quad =
        MeshOf(EPrimitiveType::TriangleStrip,
               {{Usage::Position, Float3, {-0.5f, 0, 5, 0.5f, 0, 5, -0.5f, 0, 5, 0.5f, 0, 5}},
                {TexCoordUsage(6), Float3, {0, 0, kLength, 0, 1, kLength, 1, 0, kLength, 1, 1, kLength}},
                {TexCoordUsage(7), Float3, {0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0}}});
    mContext->LineWeight(6);
    mLine->ExtrusionEnabled(true);
    EXPECT_THAT(Picture(quad), SamePixels(Image(kSize, kSize).Fill(24, 45, 72, 51, kWhite)));

    mLine->AntialiasEnabled(true);
    mContext->TransparentPass(true);
    const Image fringe = Picture(quad);
    for (int y = 40; y < 56; ++y) {
        // Here the outline lies at 5 pixels, half the weight of 6 plus the gradient of 2. Row 43
        // is 4.5 off the axis and gets 0.25, row 44 gets 0.75, and row 45 reaches 1.25, which is
        // core and stays clear in this pass.
        const float coverage = (5 - std::abs(y + 0.5f - 48)) / 2;
        EXPECT_THAT(fringe.At(48, y),
                    IsColor(coverage > 0 && coverage < 1 ? Color(1, 1, 1, coverage) : kClear))
            << y;
    }
}

/// Takes control points (x, y, weight).
Point DeCasteljau(std::vector<vec3<float>> points, float t) {
    // Scales x and y by the weight, so that plain interpolation also holds for rational curves;
    // the division at the end undoes it. With weights of 1 this changes nothing.
    for (vec3<float>& p : points) {
        p = {p.x * p.z, p.y * p.z, p.z};
    }
    // Each round leaves one point fewer until one remains. Working in place is possible because
    // points[i + 1] is still the old value when points[i] is replaced. The list must not be empty.
    for (; points.size() > 1; points.pop_back()) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            points[i] = Lerp(points[i], points[i + 1], t);
        }
    }
    return Point(points[0].x, points[0].y) / points[0].z;
}

TEST_F(LinePicture, ACurveIsDrawnOnceWhereDeCasteljauPutsIt) {
    const std::pair<Curve, std::vector<vec3<float>>> curves[] = {
        {Curve::Quadratic, {{6, 9, 1}, {40, 120, 1}, {90, 20, 1}}},
        {Curve::RationalQuadratic, {{6, 9, 1}, {40, 90, 3}, {90, 20, 0.5f}}},
        {Curve::Cubic, {{6, 9, 1}, {20, 150, 1}, {70, -50, 1}, {90, 85, 1}}},
        {Curve::RationalCubic, {{6, 9, 2}, {20, 90, 4}, {70, 5, 0.5f}, {90, 85, 1}}}};
    constexpr int kSteps = 16;
    // The callback answers 2, for which the curve must be split into 16 steps; the corners
    // computed below rely on that number.
    mContext->LODforDeviceCB([](float) { return kSteps / 8.0f; });
    // The colour of the curve's points is the parameter's, or the same at every control point.
    mLine->Color(vec3<float>(0.2f));
    for (const auto source : {LineEffect::ColorSource::Parameter, LineEffect::ColorSource::VertexColors}) {
        mLine->ColorSource(source);
        for (const auto& [type, controlPoints] : curves) {
            SCOPED_TRACE(testing::Message() << ToBits(type) << ", colour source " << ToBits(source));
            mLine->BezierCurveEnabled(type);
            Channel positions{Usage::Position, Float4, {}}, colors{Usage::Color, Float4, {}};
            for (const vec3<float>& p : controlPoints) {
                const vec3<float> world = PointAt({p.x, p.y}, 5);
                // The weight of a control point travels as the fourth component of its position.
                positions.values.insert(positions.values.end(), {world.x, world.y, world.z, p.z});
                colors.values.insert(colors.values.end(), {0.2f, 0.2f, 0.2f, 1});
            }
            const Image picture = Render([&] {
                // With additive blending a pixel drawn twice would hold 0.4 and not 0.2, so the
                // count below takes in only pixels that are drawn once.
                UseState("BlendAdd");
                Draw(MeshOf(mLine->RequiredPrimitiveType(EPrimitiveType::LineList, nullptr),
                            {positions, colors}),
                     mLine);
            });

            // A line has one pixel for each step along its longer axis.
            std::vector<Point> corners = {DeCasteljau(controlPoints, 0)};
            float expectedCount = 0;
            for (int step = 1; step <= kSteps; ++step) {
                const Point next = DeCasteljau(controlPoints, 1.0f * step / kSteps);
                // A step from (10, 10) to (14, 12) adds 4 pixels, its longer side. The tolerance
                // of 5 absorbs the rounding where steps meet.
                expectedCount +=
                    std::max(std::abs(next.x - corners.back().x), std::abs(next.y - corners.back().y));
                corners.push_back(next);
            }
            EXPECT_NEAR(picture.Count({0.2f, 0.2f, 0.2f, 1}), expectedCount, 5);
            ExpectPixels(picture, [&](Point p) {
                const auto passesBy = [&](Point start, Point end) {
                    return SegmentPlace(p, start, end).Distance() < 1.2f;
                };
                // Uses adjacent_find to look for two neighbouring corners whose segment passes
                // within 1.2 pixels. Pixels near the curve are left to the count above, and those
                // elsewhere must be clear.
                return std::ranges::adjacent_find(corners, passesBy) == corners.end() ? std::optional(kClear)
                                                                                      : std::nullopt;
            });
        }
    }
}

} // namespace
} // namespace Vyr::Test
