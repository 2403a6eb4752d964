/*
 * Checks camera jitter, the sample sets behind filtering, and the geometry that a camera computes
 * from its matrices. The jitter tests render small pictures and compare coverage or position with
 * values worked out by hand; the rest need no picture and compare numbers and logged messages. A
 * sample set takes its points from a sampler, lets shaping objects reject, weight and move them,
 * and keeps the sum of weights current. Expected values are exact where the arithmetic is, and
 * have a tolerance elsewhere.
 */
#include "ImmediateFixture.h"
#include "vyr/draw/JitteredCamera.h"
#include "vyr/draw/sampling/SamplePointShaping.h"
#include "vyr/textures/ReconstructionFilter.h"

#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Objects;
using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pointwise;

using Point2 = vec2<float>;
using Sample2 = SamplePoint<Point2>;

// On a picture of 4 by 4 a pixel is half a unit of clip space, which makes shifts of part of a
// pixel easy to reckon.
class Jitter : public PictureTest {
protected:
    Jitter() : PictureTest(4, 4) {}

    /// In perspective, so that the shift must hold whatever w is.
    const AutoPtr<JitteredCamera> mCamera = new JitteredCamera(
        nullptr, new SharedMatrix(ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, true)));
};

// A frame shows a pixel either covered or not; the mean over all jittered frames should approach
// the covered share of its area.
TEST_F(Jitter, AveragedFramesApproachTheTrueCoverage) {
    // Covers 0.3 of the width of pixel column 2, and 0.8 of the height of pixel row 1.
    constexpr float kDepth = 4;
    // Multiplying by the depth cancels the perspective divide. The right edge lands at 0.15, or
    // 2.3 pixels from the left, and the top edge at 0.4, or 1.2 pixels from the top.
    const auto quad = MakeQuad(-9, -9, 0.15f * kDepth, 0.4f * kDepth, kDepth);
    const auto solid = NewSolid(mDevice);
    for (const auto& [mode, count] :
         {std::pair(EJitterMode::Static, 16), std::pair(EJitterMode::Random, 48)}) {
        mCamera->SetJitterMode(mode, count);
        Point2 coverage(0, 0);
        for (int i = 0; i < mCamera->SampleCount(); ++i) {
            // The index is chosen before the camera is activated, so that the frame is drawn with
            // the offset of this sample.
            mCamera->CurrentSampleIndex(i);
            const Image frame = Render([&] {
                mCamera->Activate(*mContext);
                Draw(quad, solid);
            });
            // Pixel (2, 3) is crossed by the right edge alone and pixel (0, 1) by the top edge
            // alone, so the two directions are measured apart.
            coverage += Point2(frame.At(2, 3).x, frame.At(0, 1).x) / float(count);
        }
        // With 16 evenly spread columns the nearest share to 0.3 is 5/16 = 0.3125, and to 0.8 it
        // is 13/16 = 0.8125. One sample more or less would exceed the tolerance.
        EXPECT_NEAR(coverage.x, 0.3f, 0.04f);
        EXPECT_NEAR(coverage.y, 0.8f, 0.04f);
    }
}

// The quad covers the bottom left pixel, (0, 3). Moved one pixel right and two up, it must fill
// (1, 1).
TEST_F(Jitter, AnOffsetMovesThePictureRightAndUp) {
    const Point2 offset(1, 2);
    mCamera->SetJitterMode(EJitterMode::Custom, 1, &offset);
    const AutoPtr<JitteredCamera> copy = mCamera->Clone();
    // Empties the original after cloning; the clone must still hold the offset.
    mCamera->SetJitterMode(EJitterMode::Custom, 0, nullptr);
    const Image frame = Render([&] {
        copy->Activate(*mContext);
        Draw(MakeQuad(-2, -2, -1, -1, 2), NewSolid(mDevice));
    });
    EXPECT_THAT(frame, SamePixels(Image(4, 4).Fill(1, 1, 2, 2, kWhite)));
}

using Sampling = SystemTest;

TEST_F(Sampling, RandomJitterIsTheHaltonSequence) {
    constexpr Point2 kHalton[] = {{1 / 2.f, 1 / 3.f}, {1 / 4.f, 2 / 3.f}, {3 / 4.f, 1 / 9.f},
                                  {1 / 8.f, 4 / 9.f}, {5 / 8.f, 7 / 9.f}, {3 / 8.f, 2 / 9.f},
                                  {7 / 8.f, 5 / 9.f}, {1 / 16.f, 8 / 9.f}};
    JitteredCamera camera;
    camera.SetJitterMode(EJitterMode::Random, 8);
    ASSERT_EQ(camera.SampleCount(), 8);
    // Starts below zero and runs past the end: index -1 gives sample 7 and index 8 gives sample 0.
    for (int i = -8; i < 16; ++i) {
        camera.CurrentSampleIndex(i);
        // Offsets are centred on the pixel, from -0.5 to 0.5, while the sequence runs from 0 to 1;
        // hence the added half.
        EXPECT_LT(Length(camera.SampleOffset() + 0.5f - kHalton[(i + 8) % 8]), 1e-6f) << i;
    }

    // A value that is no mode is reported and changes nothing, so Random is still set afterwards.
    camera.SetJitterMode(static_cast<EJitterMode>(4));
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("Invallid Sample mode")));
    EXPECT_EQ(camera.JitterMode(), EJitterMode::Random);
    camera.SetJitterMode(EJitterMode::None);
    EXPECT_EQ(camera.SampleCount(), 1);
    EXPECT_EQ(camera.SampleOffset(), Point2(0, 0));
}

TEST_F(Sampling, EachStaticSampleHasARowAndAColumnOfItsOwn) {
    for (const int count : {2, 4, 8, 16}) {
        StaticSamplePattern2D pattern;
        pattern.Set(EJitterMode::Static, count);
        std::set<float> columns, rows, cellCenters;
        for (int i = 0; i < count; ++i) {
            columns.insert(pattern.SampleOffset(i).x);
            rows.insert(pattern.SampleOffset(i).y);
            // For four samples the centres are -0.375, -0.125, 0.125 and 0.375. Counts are powers
            // of two, so these are exact floats and the sets can be compared without tolerance;
            // two samples in one column would leave a set too small.
            cellCenters.insert((i + 0.5f) / count - 0.5f);
        }
        EXPECT_EQ(columns, cellCenters);
        EXPECT_EQ(rows, cellCenters);
    }
}

TEST_F(Sampling, AStaticPatternTakesTheNearestCountBelowOrNoneAtAll) {
    // One is below the smallest pattern and gets two; anything beyond 16 gets 16.
    const std::pair<int, int> counts[] = {{1, 2}, {3, 2}, {15, 8}, {40, 16}};
    StaticSamplePattern2D pattern;
    for (const auto& [asked, given] : counts) {
        pattern.Set(EJitterMode::Static, asked);
        EXPECT_EQ(pattern.SampleCount(), given) << asked;
    }
    // Checked before the wrong mode is tried, to show that adjusting the count is silent.
    EXPECT_THAT(Messages(), IsEmpty());
    // The static pattern offers no random samples: it logs and holds none, yet still remembers the
    // mode asked for.
    pattern.Set(EJitterMode::Random, 4);
    EXPECT_EQ(pattern.SampleCount(), 0);
    EXPECT_EQ(pattern.JitterMode(), EJitterMode::Random);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("Invalid static sample type")));
}

TEST_F(Sampling, ASetKeepsTheSumOfItsWeights) {
    SamplePointSet<Point2> set;
    EXPECT_EQ(set.GenerateSamples(4), 0);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("no sampler in generate samples")));

    set.Sampler(new HaltonSampler2);
    // The weights add up to 16, at positions 0.125, 0.375, 0.625 and 0.875.
    for (const float weight : {1.0f, 3.0f, 5.0f, 7.0f}) {
        set.AddSample(Sample2({weight / 8, 0}, weight));
    }
    // A sample is found by position, within a small tolerance. The second call fails because the
    // sample is gone, not because the position differs.
    EXPECT_TRUE(set.RemoveSample(Sample2({5 / 8.f + 5e-7f, 0})));
    EXPECT_FALSE(set.RemoveSample(Sample2({5 / 8.f, 0})));
    // Removal has moved the sample of weight 7 to index 2. Replacing it by 4 leaves 1 + 3 + 4 = 8,
    // and dividing by 8 gives the values below.
    set.SetSample(2, Sample2({0, 1}, 4));
    EXPECT_EQ(set.SampleWeightsSum(), 8);
    EXPECT_TRUE(set.Normalize());
    // False because the weights already add up to 1.
    EXPECT_FALSE(set.Normalize());
    EXPECT_THAT((std::array{set[0].Weight(), set[1].Weight(), set[2].Weight()}),
                ElementsAre(0.125f, 0.375f, 0.5f));

    // Weights that cancel have no sum to scale by, and stay.
    SamplePointSet<Point2> balanced;
    balanced.Sampler(new HaltonSampler2);
    balanced.AddSample(Sample2({0, 0}, 1));
    balanced.AddSample(Sample2({1, 0}, -1));
    // Reports true although the weights stay as they are.
    EXPECT_TRUE(balanced.Normalize());
    EXPECT_THAT((std::array{balanced[0].Weight(), balanced[1].Weight()}), ElementsAre(1, -1));

    // Samples along a line are kept alike.
    SamplePointSet<float> line;
    line.Sampler(new HaltonSampler2);
    line.AddSample(SamplePoint<float>(0.5f, 1));
    line.AddSample(SamplePoint<float>(0.25f, 3));
    EXPECT_EQ(line.SampleWeightsSum(), 4);
    EXPECT_TRUE(line.Normalize());
    EXPECT_THAT((std::array{line[0].Weight(), line[1].Weight()}), ElementsAre(0.25f, 0.75f));
    EXPECT_EQ(line[1].Position(), 0.25f);
}

// The order matters to the numbers: the boundary and the filter see a sample before the transform
// doubles it.
TEST_F(Sampling, ASetSelectsThenWeightsThenMoves) {
    // The shaping object is given the address of this local, so it is declared first and destroyed
    // last.
    LinearFilter1 filter;
    const AutoPtr<RegularSamplePointBoundary2> diamond = new RegularSamplePointBoundary2;
    diamond->SideCount(4);
    const AutoPtr<IntensitySamplePointModifer<Point2>> intensity = new IntensitySamplePointModifer<Point2>;
    intensity->Filter(&filter);
    const AutoPtr<TransformSamplePointModifier<Point2>> transform = new TransformSamplePointModifier<Point2>;
    transform->Scale({2, 2, 1});

    SamplePointSet<Point2> prototype;
    prototype.Sampler(new HaltonSampler2);
    prototype.Boundary(diamond);
    prototype.Filter(intensity);
    prototype.Transfrom(transform);
    // A copy shares the shaping objects, where a clone has its own.
    SamplePointSet<Point2> copy(prototype);
    EXPECT_EQ(copy.Boundary(), prototype.Boundary());
    EXPECT_EQ(copy.Filter(), prototype.Filter());
    EXPECT_EQ(copy.Transfrom(), prototype.Transfrom());
    EXPECT_NE(copy.Sampler(), nullptr);
    const AutoPtr<SamplePointSet<Point2>> set = prototype.Clone();
    EXPECT_NE(set->Filter(), prototype.Filter());
    // The cloned modifier brings a copy of the filter too. The test takes charge of deleting that
    // copy, whereas the original filter lives on the stack.
    const std::unique_ptr<AFilter1> clonedFilter(
        static_cast<IntensitySamplePointModifer<Point2>*>(set->Filter())->Filter());
    // Changed after cloning: if the clone shared the transform, its samples would be scaled by 9
    // and leave the diamond.
    transform->Scale({9, 9, 9});

    ASSERT_EQ(set->GenerateSamples(10, 5), 50);
    // Halving the distance undoes the scale of 2, which gives the place where the filter weighed
    // the sample.
    const auto weightAt = [&](int i) { return filter.EvalWeight(Length((*set)[i].Position()) / 2); };
    for (int i = 0; i < 50; ++i) {
        const Point2 p = (*set)[i].Position();
        EXPECT_LE(std::abs(p.x) + std::abs(p.y), 1.0001f);
        // Ratios are compared, so a common factor applied to all weights does not matter.
        EXPECT_NEAR((*set)[i].Weight() / (*set)[0].Weight(), weightAt(i) / weightAt(0), 1e-4f);
    }

    // A disabled transform takes every sample as it comes.
    transform->Enabled(false);
    SamplePointSet<Point2> idle, plain;
    for (SamplePointSet<Point2>* each : {&idle, &plain}) {
        each->Sampler(new HaltonSampler2);
    }
    idle.Transfrom(transform);
    ASSERT_EQ(idle.GenerateSamples(8), 8);
    ASSERT_EQ(plain.GenerateSamples(8), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(idle[i].Position(), plain[i].Position());
    }
}

TEST_F(Sampling, ADistributionKeepsSamplesAsOftenAsItsFilterSays) {
    LinearFilter1 filter;
    DistributionSamplePointSelector<float> selector;
    selector.Filter(&filter);
    SamplePoint<float> sample(0.25f);
    int kept = 0;
    for (int i = 0; i < 4000; ++i) {
        kept += selector.IsSampleAccepted(sample);
    }
    // For 4000 independent trials the standard deviation is below 0.008, so the tolerance of 0.03
    // is more than three times that.
    EXPECT_NEAR(kept / 4000.0, filter.EvalWeight(0.75f), 0.03);
}

TEST_F(Sampling, GeneratingEndsWhenNothingIsAccepted) {
    SamplePointSet<vec3<float>> set;
    set.Sampler(new HaltonSampler2);
    set.Distribution(new DistributionSamplePointSelector<vec3<float>>);
    // No sample passes, so waiting for three accepted ones would never end; the call must give up
    // and return 0.
    EXPECT_EQ(set.GenerateSamples(3), 0);
    EXPECT_THAT(Messages(), Each(HasSubstr("bad input type to sample accept")));
}

TEST_F(Sampling, ABoundaryTellsInsideFromOutside) {
    // The fifth vertex cuts a notch from above down to (0.5, 0.25), so (0.5, 0.8) lies between the
    // outer corners and yet outside.
    constexpr Point2 kNotched[] = {{0, 0}, {1, 0}, {1.25f, 0.125f}, {1, 1}, {0.5f, 0.25f}, {0, 1}};
    SamplePointBoundary2 boundary;
    boundary.SetVertices(kNotched, 6);
    // Points level with a vertex are the hard cases for counting crossed edges: a vertex joins two
    // edges, and counting it wrongly turns inside into outside.
    const std::pair<Point2, bool> kCases[] = {
        {{0.2f, 0.3f}, true},   {{0.5f, 0.8f}, false}, {{1.5f, 0.5f}, false}, {{0.5f, -0.1f}, false},
        {{0.5f, 0.125f}, true}, {{0.1f, 0.25f}, true}, {{-1, 0.125f}, false}, // These three are level with a
                                                                              // vertex.
    };
    for (const auto& [position, inside] : kCases) {
        Sample2 sample(position);
        EXPECT_EQ(boundary.IsSampleAccepted(sample), inside) << position.x << ' ' << position.y;
    }

    RegularSamplePointBoundary2 pentagon;
    pentagon.SideCount(5);
    // Setting the number of sides leaves the vertex count at 0; the five vertices are there once
    // the radius is set too.
    EXPECT_EQ(pentagon.VertexCount(), 0);
    pentagon.Radius(0.8f);
    ASSERT_EQ(pentagon.VertexCount(), 5);
    EXPECT_EQ(pentagon.GetVertex(0), Point2(0.5f, 1));
}

using CameraComputations = SystemTest;

TEST_F(CameraComputations, SplitsLieBetweenUniformAndLogarithmic) {
    std::array<float, 4> splits;
    ARenderCamera camera(nullptr, new SharedMatrix(ADevMatrix::ComputeFOVProjection(1, 1, 1, 100, true)));
    ASSERT_TRUE(camera.ComputeSplitLocations(4, splits.data()));
    // Each split is the mean of the uniform and the logarithmic one. The second is (34 + 4.642) /
    // 2 = 19.321, the third (67 + 21.544) / 2 = 44.272.
    EXPECT_THAT(splits, Pointwise(FloatNear(0.01f), {1.0f, 19.321f, 44.272f, 100.0f}));

    camera.ProjectionMatrix(new SharedMatrix(ADevMatrix::ComputeOrthoProjection(2, 2, 1, 100, true)));
    ASSERT_TRUE(camera.ComputeSplitLocations(4, splits.data()));
    // A parallel view has uniform splits alone: steps of 33 from 1 to 100.
    EXPECT_THAT(splits, Pointwise(FloatNear(0.01f), {1.0f, 34.0f, 67.0f, 100.0f}));
    // One location cannot hold both ends of the range, so the call fails.
    EXPECT_FALSE(camera.ComputeSplitLocations(1, nullptr));
}

TEST_F(CameraComputations, ASliceIsAsWideAsItsFarEnd) {
    ARenderCamera camera(
        new SharedMatrix(ADevMatrix::ComputeViewMatrix(Point(10, 0, 0), {1, 0, 0}, {0, 1, 0})),
        new SharedMatrix(ADevMatrix::ComputePerspectiveProjection({-2, 2, -1, 1, 1, 9}, true)));
    camera.TargetDistance(7);
    const SharedMatrix lift(Translation(vec4<float>(0, 100, 50, 0)));
    const auto sides = [&](float from, float to) {
        const Box3 box = camera.ComputeBoundingBox(lift, from, to).ToBox3();
        return std::array{box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    };
    // The eye is at x = 10 and looks along x, so depths 2 to 3 give 12 to 13. At depth 3 the view
    // reaches 3 up and 6 sideways, around the lifted centre (100, 50).
    EXPECT_THAT(sides(2, 3), Pointwise(FloatNear(1e-3f), {12, 97, 44, 13, 103, 56}));
    // Zero for both ends means the whole view, depths 1 to 9, where the far end reaches 9 and 18.
    EXPECT_THAT(sides(0, 0), Pointwise(FloatNear(1e-3f), {11, 91, 32, 19, 109, 68}));
    // A range that runs backwards gives an empty box.
    EXPECT_TRUE(camera.ComputeBoundingBox(lift, 3, 2).IsEmpty());
    EXPECT_EQ(camera.TargetDistance(), 7);

    // Near and far planes both at 2: the view has no depth, and so no slice.
    ADevMatrix flat;
    flat.M34 = flat.M44 = 0;
    flat.M43 = 2;
    camera.ProjectionMatrix(new SharedMatrix(flat));
    ASSERT_EQ(camera.NearClip(), camera.FarClip());
    EXPECT_TRUE(camera.ComputeBoundingBox(lift, 0, 0).IsEmpty());
}

TEST_F(CameraComputations, TheDumpDescribesTheView) {
    ARenderCamera camera(nullptr, new SharedMatrix(ADevMatrix::ComputeOrthoProjection(4, 2, 1, 9, true)));
    camera.TargetDistance(3);
    testing::internal::CaptureStderr();
    camera.Dump();
    // The beginning, a middle part and the end are compared, so the text between them is left
    // open.
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        testing::AllOf(testing::StartsWith("Camera\n  type: orthographic\n  handed: left-handed\n  eye: "),
                       HasSubstr(" 3.000000\n  target distance: 3.000000\n"),
                       testing::EndsWith("\n  width: 4.000000, height: 2.000000 aspect: 2.000000\n"
                                         "  near clip: 1.000000, far clip: 9.000000\n")));
}

} // namespace
} // namespace Vyr::Test
