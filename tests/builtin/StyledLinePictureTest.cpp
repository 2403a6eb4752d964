// The GLSL texts of the solid and patterned lines, against distances that are computed here.

#include "LinePictureFixture.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/geometry/LineStyleHelper.h"
#include "vyr/objects/math/Plane.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Helper = Utilities::NewLineStyleHelper;
using Points = std::vector<vec3<float>>;

// Draws solid and dashed lines with the stock styled line effects and compares the pictures with
// shapes or colours worked out on the CPU. A test makes a line with `NewLine`, changes its values
// and lets `Picture` turn points into quads and blend them over black. `StrokeDistance` measures a
// pixel against one stroke, and `DashedOutline` joins the strokes of a pattern into one outline.
// The result goes to `ExpectShape` or `ExpectPixels`. The rows of the pattern texture and the
// `Dash` given to `DashedOutline` have to agree, as neither is read from the other.
constexpr float kRound = AStyledLineEffect::ROUND_CAP, kSquare = AStyledLineEffect::SQUARE_CAP,
                kTriangular = AStyledLineEffect::TRIANGULAR_CAP;

/// A pattern of one dash in each period.
struct Dash {
    // Both are in pattern units, counted from the start of a period. With a period of 10, {0, 5}
    // draws the first half and leaves the rest as a gap.
    float start, end;
};
constexpr float kPeriod = 10;
constexpr Dash kLong{0, 5}, kShort{0, 2};

// The greater of the two distances gives a square outline, their sum a pointed one and the
// hypotenuse a round one. For 3 beyond and 4 across these are 4, 7 and 5. An unknown type counts
// as round, which the Gaussian test uses with a cap of 7.
float CapDistance(float type, float beyond, float across) {
    return type == kSquare       ? std::max(beyond, across)
           : type == kTriangular ? beyond + across
                                 : std::hypot(beyond, across);
}

/// From the middle of a stroke that runs from `from` to `to` pixels along a segment.
float StrokeDistance(const SegmentPlace& place, float from, float to, float leftCap = kRound,
                     float rightCap = kRound) {
    // Outside the stroke the nearer end's cap decides; between the ends only the distance from the
    // middle line counts.
    return place.along < from ? CapDistance(leftCap, from - place.along, place.across)
           : place.along > to ? CapDistance(rightCap, place.along - to, place.across)
                              : place.across;
}

class StyledLinePicture : public LinePictureFixture {
protected:
    static constexpr float kWidth = 7;
    /// The edge of a line made by `NewLine` is this sharp.
    static constexpr float kMargin = 0.3f;

    // Over black a blended pixel is just colour times alpha, so the expected colours need no term
    // for the background.
    StyledLinePicture() { mBackground = kBlack; }

    template <class Instance>
    AutoPtr<Instance> NewLine(const wchar_t* stockName) {
        auto line = NewStockInstance<Instance>(mDevice, stockName);
        line->LineWidth(kWidth);
        line->HalfFilterWidth(0.05f);
        // Decided at compile time, so that a solid instance type need not have a period or a
        // texture.
        if constexpr (std::is_base_of_v<APatternedLineEffectInstance, Instance>) {
            line->Period(kPeriod);
            line->Texture(NewPatterns({kLong}));
        }
        return line;
    }

    /// One row for each dash.
    TextureInstance* NewPatterns(const std::vector<Dash>& rows) {
        // A texel covers 10 / 500 = 0.02 pattern units, and is computed for its middle.
        constexpr int kTexels = 500;
        const Image image(kTexels, std::ssize(rows), [&](int x, int y) {
            const float at = (x + 0.5f) * kPeriod / kTexels;
            // Moves the dash by whole periods to the copy nearest to the texel. At 9.01 the dash
            // {0, 2} has its middle 8.01 away, which rounds to one period, so the texel refers to
            // the dash from 10 to 12.
            const float shift = kPeriod * std::round((at - (rows[y].start + rows[y].end) / 2) / kPeriod);
            const float start = rows[y].start + shift, end = rows[y].end + shift;
            // Red and green hold the dash's ends. Blue is 1 before the dash, 0 within it and -1
            // after it, and alpha is the end that matters there. At 9.01 in the example above this
            // gives (10, 12, 1, 10).
            return at < start ? Color(start, end, 1, start) : Color(start, end, at > end ? -1 : 0, end);
        });
        // Point filtering keeps neighbouring texels from being mixed, which would make ends and
        // signs that belong to no dash. Wrapping repeats the period along the line.
        return TextureInstance::CreateFromRaster(*mContext, MakeTexture(image, EFORMAT_R32G32B32A32_FLOAT),
                                                 ETextureFilter::Point, ETextureAddress::Wrap);
    }

    /// Blends two points as a segment, and more as a polyline, over the background.
    Image Picture(AStyledLineEffectInstance* line, const Points& points) {
        const AutoPtr<RenderItem> plain = new RenderItem;
        plain->RenderGeometry(MeshOf(EPrimitiveType::LineStrip, {Positions(points)}));
        plain->EffectInst(line);
        // Null for a solid line, which makes both pattern arguments below false.
        const auto* patterned = dynamic_cast<APatternedLineEffectInstance*>(line);
        // The number of points picks the conversion, not the type of the effect, so a caller has
        // to pass two points with a segment effect and more with a polyline effect.
        const AutoPtr<RenderItem> quads = points.size() == 2
                                              ? Helper::ConvertToNewLineSegmentRenderItem(mDevice, plain)
                                              : Helper::ConvertToNewPolylineRenderItem(
                                                    mDevice, plain, patterned != nullptr,
                                                    patterned && patterned->LineScreenPatterned(), false);
        const Image blended = Render([&] {
            UseState("ZOff");
            UseState("BlendMultOver");
            quads->Draw(*mContext, true);
        });
        // Alpha is set to 1 because the expected colours have that alpha whatever the blend left
        // in the target.
        return Image(kSize, kSize, [&](int x, int y) { return Color(blended.At(x, y).xyz(), 1); });
    }

    /// The distance from the outline of the dashes along a line. The pattern runs evenly along what is seen
    /// of each segment.
    std::function<float(Point)> DashedOutline(const APatternedLineEffectInstance& line, const Points& points,
                                              Dash dash) const {
        struct Stroke {
            Point start, end;
            // In pixels from the start of the segment, as `StrokeDistance` wants them.
            float from, to;
        };
        std::vector<Stroke> strokes;
        // The pattern length of the segments already passed; without it the pattern would start
        // afresh at each corner.
        float before = 0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const Point start = PixelOf(points[i]), end = PixelOf(points[i + 1]);
            const float pixels = Length(end - start);
            const float units =
                (line.LineScreenPatterned() ? pixels : Length(points[i + 1] - points[i])) / line.Scale();
            // Starts from the first period for each segment. With 12 units before, the dash {0, 5}
            // of period 0 ends at -7 and is dropped, while that of period 10 is cut to 0 to 3 and
            // so goes on round the corner.
            for (float period = 0; period < before + units; period += line.Period()) {
                const float from = std::max(period + dash.start - before, 0.0f),
                            to = std::min(period + dash.end - before, units);
                // Equal ends are kept, since a dash of no length still has its caps.
                if (from <= to) {
                    strokes.push_back({start, end, from * pixels / units, to * pixels / units});
                }
            }
            before += units;
        }
        // The strokes and the line's values are copied, so the function stays valid after this
        // call and does not follow later changes to the line.
        return [strokes, left = line.LeftCapType(), right = line.RightCapType(),
                width = line.LineWidth()](Point p) {
            float least = kSize;
            for (const Stroke& s : strokes) {
                // The least distance to a stroke is the distance to their union.
                least = std::min(least, StrokeDistance({p, s.start, s.end}, s.from, s.to, left, right));
            }
            return least - width / 2;
        };
    }
};

TEST_F(StyledLinePicture, ASegmentFadesAsAGaussianOfItsDistanceAndItsCaps) {
    const Point start(18.3f, 70.2f), end(77.1f, 24.6f);
    const auto line = NewLine<SolidLineSegmentEffectInstance>(L"Stock_SolidLineSegment");
    line->LineColor({1, 0.5f, 0, 0.8f});
    // A channel above 1 makes the setter leave the former colour: the expected pixels still use 1,
    // 0.5, 0 with an alpha of 0.8.
    line->LineColor({1.5f, 0, 0, 1});
    UsePerspective(true);
    const struct {
        float width, filter, left, right;
    } styles[] = {{14, 2, kRound, kSquare},
                  {14, 1, kSquare, kTriangular},
                  {9.5f, 0.5f, kTriangular, 7},
                  {1, 1, kRound, kRound}};
    for (const auto& style : styles) {
        SCOPED_TRACE(&style - styles);
        line->LineWidth(style.width);
        line->HalfFilterWidth(style.filter);
        line->LeftCapType(style.left);
        line->RightCapType(style.right);
        ExpectPixels(
            Picture(line, {PointAt(start, 2), PointAt(end, 4)}), [&](Point p) -> std::optional<Color> {
                const SegmentPlace place(p, start, end);
                // The quad reaches half of the rounded-up width from the segment, sideways and
                // past the ends. A width of 14 gives ceil(15.25) / 2 = 8 pixels, and 9.5 gives
                // 5.5.
                const float outsideQuad =
                    std::max(place.Beyond(), place.across) - std::ceil(1.25f + style.width) / 2;
                // Pixels within 0.01 of the quad's edge may fall on either side, so they are not
                // compared.
                if (outsideQuad > -0.01f) {
                    return outsideQuad > 0.01f ? std::optional(kBlack) : std::nullopt;
                }
                const float distance = StrokeDistance(place, 0, place.length, style.left, style.right);
                const float faded =
                    std::max(distance - (style.width / 2 - style.filter), 0.0f) / style.filter;
                // For width 14 and filter 2 the line is full up to 5 pixels from its middle, and
                // at 7 pixels has exp(-1) = 0.37 of its strength. For width 1 and filter 1 even
                // the middle is faded, to exp(-0.25) = 0.78.
                return Color(vec3<float>(1, 0.5f, 0) * (0.8f * std::exp(-faded * faded)), 1);
            });
    }
}

TEST_F(StyledLinePicture, APolylineIsRoundAtItsJointsCappedAtItsEndsAndDrawnOnce) {
    const std::vector<Point> pixels = {{10, 12}, {50, 20}, {86, 30}, {30, 50}, {40, 84}, {80, 78}};
    const auto line = NewLine<SolidPolylineEffectInstance>(L"Stock_SolidPolyline");
    line->LeftCapType(kSquare);
    line->RightCapType(kTriangular);
    UsePerspective(true);
    Points points;
    for (const Point& pixel : pixels) {
        // The size is read before the point is added, so the depths run from 2 to 7.
        points.push_back(PointAt(pixel, 2.0f + points.size()));
    }
    ExpectShape(
        Picture(line, points),
        [&](Point p) {
            float least = kSize;
            for (std::size_t i = 1; i < pixels.size(); ++i) {
                const SegmentPlace place(p, pixels[i - 1], pixels[i]);
                // The line's own caps belong to the two outer ends; inner ends are round, which
                // makes the joints round.
                least = std::min(least, StrokeDistance(place, 0, place.length, i == 1 ? kSquare : kRound,
                                                       i + 1 == pixels.size() ? kTriangular : kRound));
            }
            return least - kWidth / 2;
        },
        kMargin);

    // At half alpha a pixel covered once reaches 0.5, but one covered twice would reach 0.75 and
    // break the limit of 0.51. This shows that the segments do not overlap at the joints.
    line->LineColor({1, 1, 1, 0.5f});
    EXPECT_THAT(Picture(line, points), AllPixels({0, 0, 0, 1}, 0.51f));
}

TEST_F(StyledLinePicture, DepthFollowsTheSegmentAndPlanesClipItInWorldSpace) {
    const auto line = NewLine<SolidLineSegmentEffectInstance>(L"Stock_SolidLineSegment");
    const Points points = {PointAt({16, 48}, 2), PointAt({80, 48}, 6)};
    const AutoPtr<RenderItem> plain = new RenderItem;
    plain->RenderGeometry(MeshOf(EPrimitiveType::LineList, {Positions(points)}));
    plain->EffectInst(line);
    const AutoPtr<RenderItem> quads = Helper::ConvertToNewLineSegmentRenderItem(mDevice, plain);
    mContext->DepthPriority(1 << 16);
    Render([&] { quads->Draw(*mContext, true); });
    const Image depths = ReadBack(mDepthTarget);
    // Row 46 is close enough to the line's row, 48, to lie within its half width of 3.5.
    for (const int x : {16, 40, 79}) {
        const float z = 2 + 4 * (x + 0.5f - 16) / 64;
        // The priority is taken off the device's clip depth, which spans 2 here.
        EXPECT_NEAR(depths.At(x, 46).x, (z - kNear) / (kFar - kNear) - 1 / 32.0, 1e-5) << x;
    }

    UsePerspective(true);
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    // Keeps the points whose z is at most 3, where -z + 3 is not negative.
    planes->Add({0, 0, -1, 3});
    mContext->ClippingPlanes(planes);
    // A quarter of the way in the world is half of the way on the screen.
    ExpectShape(
        Picture(line, {PointAt({16, 48}, 2), PointAt({80, 48}, 6)}),
        [](Point p) {
            // On the screen 1/z changes evenly, here from 1/2 to 1/6. The plane's 1/3 is midway,
            // which is x = 48 between 16 and 80.
            return std::max(SegmentPlace(p, {16, 48}, {80, 48}).Distance() - kWidth / 2, p.x - 48);
        },
        kMargin);
}

TEST_F(StyledLinePicture, LinesAreCutAtTheNearPlaneAndNowhereElse) {
    const auto segment = NewLine<SolidLineSegmentEffectInstance>(L"Stock_SolidLineSegment");
    const auto dashed = NewLine<PatternedPolylineEffectInstance>(L"Stock_PatternedPolyline");
    for (const bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        UsePerspective(perspective);
        // The first point lies behind the eye, and the second still in the nearer half of the depth range.
        const Point cut(12, 20), corner(70, 36);
        const vec3<float> crossing = PointAt(cut, kNear), second = PointAt(corner, 1.6f),
                          third = PointAt({30, 80}, 2);
        // Goes on past the crossing to three times its distance from the second point, so a third
        // of the segment can be seen.
        const vec3<float> first = Lerp(second, crossing, 3.0f);
        // Positive before the cut pixel, so that taking the maximum with an outline trims it
        // there.
        const auto cutOff = [&](Point p) { return -SegmentPlace(p, cut, corner).along; };

        ExpectShape(
            Picture(segment, {first, second}),
            [&](Point p) {
                return std::max(SegmentPlace(p, cut, corner).Distance() - kWidth / 2, cutOff(p));
            },
            kMargin);
        // This segment stops short of the near plane and must leave no pixel.
        EXPECT_THAT(Picture(segment, {first, Lerp(first, crossing, 0.9f)}), AllPixels(kBlack));

        // Seen from the same pixel as the crossing, but as far from the corner as the first point.
        const vec3<float> ray = Normalize(PointAt(cut, 2) - crossing), toCorner = second - crossing;
        const float ahead = Dot(toCorner, ray);
        // Solves |ray * t - toCorner| = 3 |toCorner| for t, as the first point is three times as
        // far from the corner as the crossing. `DashedOutline` then gets the full model length
        // together with the pixel where the visible part begins.
        const vec3<float> standIn =
            crossing + ray * (ahead + std::sqrt(ahead * ahead + 8 * Dot(toCorner, toCorner)));
        // Makes the first segment 28 units long in model space: dashes at 0, 10 and 20, and a
        // pattern that is 8 units into a period at the corner.
        dashed->Scale(Length(second - first) / 28);
        const auto outline = DashedOutline(*dashed, {standIn, second, third}, kLong);
        ExpectShape(
            Picture(dashed, {first, second, third}), [&](Point p) { return std::max(outline(p), cutOff(p)); },
            kMargin);
    }
}

TEST_F(StyledLinePicture, EveryDashOfASegmentHasBothCaps) {
    const auto line = NewLine<PatternedLineSegmentEffectInstance>(L"Stock_PatternedLineSegment");
    // Two rows have their middles at 0.25 and 0.75, the values that choose between them below.
    line->Texture(NewPatterns({kLong, kShort}));
    line->LeftCapType(kSquare);
    line->RightCapType(kTriangular);
    const Points points = {PointAt({9, 14}, 3), PointAt({86, 80}, 4)};
    // The segment is 101 pixels and 2.34 model units long; it ends in a dash, just before one, and in a dash
    // again.
    const struct {
        bool inPixels;
        float scale, row;
        Dash dash;
    } styles[] = {{true, 3, 0.25f, kLong}, {true, 2.1f, 0.25f, kLong}, {false, 0.075f, 0.75f, kShort}};
    // The lengths in pattern units are 101.4 / 3 = 33.8, within the dash from 30 to 35; 101.4 /
    // 2.1 = 48.3, short of the dash at 50; and 2.34 / 0.075 = 31.2, within that from 30 to 32.
    for (const auto& style : styles) {
        SCOPED_TRACE(&style - styles);
        line->LineScreenPatterned(style.inPixels);
        line->Scale(style.scale);
        line->DashDotPatternIndex(style.row);
        ExpectShape(Picture(line, points), DashedOutline(*line, points, style.dash), kMargin);
    }
}

TEST_F(StyledLinePicture, APatternRunsOnRoundCorners) {
    const auto line = NewLine<PatternedPolylineEffectInstance>(L"Stock_PatternedPolyline");
    for (const bool perspective : {false, true}) {
        UsePerspective(perspective);
        // A slight bend, which lies within a dash or a gap but not within a cap, then sharp turns to either
        // side.
        const Points points = {PointAt({8, 10}, 3),     PointAt({46, 12}, 3.2f), PointAt({86, 17}, 3.5f),
                               PointAt({70, 52}, 3.9f), PointAt({14, 44}, 3.4f), PointAt({48, 86}, 3)};
        for (const bool inPixels : {false, true}) {
            SCOPED_TRACE(testing::Message() << "perspective " << perspective << ", in pixels " << inPixels);
            line->LineScreenPatterned(inPixels);
            // In pixels a dash and a gap are 13.5 long each, so the round caps of 3.5 leave part
            // of the gap open.
            line->Scale(inPixels ? 2.7f : perspective ? 0.2f : 0.07f);
            ExpectShape(Picture(line, points), DashedOutline(*line, points, kLong), 2 * kMargin);
        }
    }
}

TEST_F(StyledLinePicture, ANewPatternReplacesTheOldWhicheverInstanceSaysSo) {
    const auto line = NewLine<PatternedLineSegmentEffectInstance>(L"Stock_PatternedLineSegment");
    const auto other = NewLine<PatternedLineSegmentEffectInstance>(L"Stock_PatternedLineSegment");
    const Points points = {PointAt({9, 48}, 3), PointAt({86, 48}, 3)};
    for (APatternedLineEffectInstance* each : {line.Get(), other.Get()}) {
        each->LineScreenPatterned(true);
        each->Scale(3);
    }
    // Draws the long dash first, so that what follows has to replace a pattern already in use.
    Picture(line, points);

    // A new texture instance, which is clean.
    line->Texture(NewPatterns({kShort}));
    // With the dirty mark gone, only the change of instance can tell the effect that the pattern
    // is new.
    line->Texture()->ClearDirty();
    ExpectShape(Picture(line, points), DashedOutline(*line, points, kShort), kMargin);

    // The line's values are clean, and the device has had the texture already.
    Picture(other, points);
    Picture(line, points);
    // Now the instance stays and its texture changes, back to the long dash that `other` got from
    // `NewLine`.
    line->Texture()->TheTexture(other->Texture()->TheTexture());
    ExpectShape(Picture(line, points), DashedOutline(*line, points, kLong), kMargin);
}

} // namespace
} // namespace Vyr::Test
