/*
 * Checks the shaping of sample points, the sets that collect them, two kinds of pattern and a
 * camera that shifts its projection by such a pattern. The shapers are tried alone first: they
 * accept or reject a sample, and the modifiers may also change its weight or position. A set then
 * takes points by hand or from its sampler, or sends them through boundary, filter and transform,
 * and keeps the sum of their weights. Reading Messages() empties it, so after an expected error a
 * test can go on to expect silence.
 */
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/JitteredCamera.h"
#include "vyr/draw/sampling/SamplePointShaping.h"
#include "vyr/textures/ReconstructionFilter.h"

#include <array>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Objects::HaltonSampler2;
using Objects::UniformSampler1;
using testing::ElementsAre;
using testing::IsEmpty;

using Point2 = vec2<float>;
using Point3 = vec3<float>;

using SampleShapers = SystemTest;

// A modifier weighs by the filter at x, or at the distance from the centre of the square; the cube has no
// weighing, and one dimension no moving.
TEST_F(SampleShapers, WeighAndMoveAsTheirDimensionAllows) {
    LinearFilter1 filter;
    IntensitySamplePointModifer<float> lineWeight;
    IntensitySamplePointModifer<Point2> squareWeight;
    IntensitySamplePointModifer<Point3> cubeWeight;
    lineWeight.Filter(&filter);
    squareWeight.Filter(&filter);
    cubeWeight.Filter(&filter);

    // The sample comes in with weight 5 and leaves with the filter's weight at 0.3 in its place;
    // the two are not multiplied. The position is untouched.
    SamplePoint<float> onLine(0.3f, 5);
    EXPECT_TRUE(lineWeight.ModifySample(onLine));
    EXPECT_EQ(onLine.Weight(), filter.EvalWeight(0.3f));
    EXPECT_EQ(onLine.Position(), 0.3f);
    // From the centre (0.5, 0.5) the offset is (0.3, 0.4), which is 0.5 long, so the filter is
    // asked at 0.5.
    SamplePoint<Point2> inSquare({0.8f, 0.9f}, 5);
    EXPECT_TRUE(squareWeight.ModifySample(inSquare));
    EXPECT_EQ(inSquare.Weight(), filter.EvalWeight(0.5f));
    // Where the filter gives nothing, the sample is rejected.
    SamplePoint<float> beyond(1.5f);
    EXPECT_FALSE(lineWeight.ModifySample(beyond));
    SamplePoint<Point2> corner({2, 2});
    EXPECT_FALSE(squareWeight.ModifySample(corner));
    // A disabled modifier, or one without a filter, keeps the weight.
    lineWeight.Enabled(false);
    SamplePoint<float> kept(0.3f, 5);
    EXPECT_TRUE(lineWeight.ModifySample(kept));
    EXPECT_EQ(kept.Weight(), 5);
    IntensitySamplePointModifer<Point2> unfiltered;
    EXPECT_TRUE(unfiltered.ModifySample(inSquare));
    EXPECT_EQ(inSquare.Weight(), filter.EvalWeight(0.5f));
    EXPECT_THAT(Messages(), IsEmpty());

    // An unsupported dimension is an error and not a plain rejection: the call returns false and
    // also leaves a message.
    SamplePoint<Point3> inCube({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(cubeWeight.ModifySample(inCube));
    EXPECT_THAT(Messages(), ElementsAre("bad sample dimension in modifier"));

    TransformSamplePointModifier<float> lineMove;
    TransformSamplePointModifier<Point2> squareMove;
    TransformSamplePointModifier<Point3> cubeMove;
    squareMove.Scale({2, 2, 1});
    cubeMove.Scale({2, 3, 4});
    // The centre goes to the origin before the scale applies: (0.75, 0.25) becomes (0.25, -0.25)
    // and, doubled, (0.5, -0.5).
    SamplePoint<Point2> moved({0.75f, 0.25f});
    EXPECT_TRUE(squareMove.ModifySample(moved));
    EXPECT_EQ(moved.Position(), Point2(0.5f, -0.5f));
    SamplePoint<Point3> movedInCube({1, 0, 0.75f});
    EXPECT_TRUE(cubeMove.ModifySample(movedInCube));
    EXPECT_EQ(movedInCube.Position(), Point3(1, -1.5f, 1));
    cubeMove.Enabled(false);
    // Were the modifier still at work, it would move the point a second time, to (1, -6, 2).
    EXPECT_TRUE(cubeMove.ModifySample(movedInCube));
    EXPECT_EQ(movedInCube.Position(), Point3(1, -1.5f, 1));
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_FALSE(lineMove.ModifySample(onLine));
    EXPECT_EQ(onLine.Position(), 0.3f);
    EXPECT_THAT(Messages(), ElementsAre("bad sample dimension in modifier"));
}

// With a linear filter the chance is 0 at the centre and 1 at the edge, so each draw is certain.
TEST_F(SampleShapers, ADistributionKeepsWhatItsFilterMakesCertain) {
    LinearFilter1 filter;
    DistributionSamplePointSelector<float> line;
    DistributionSamplePointSelector<Point2> square;
    line.Filter(&filter);
    square.Filter(&filter);
    int kept[4] = {};
    // The selector draws at random, so a single accepted sample proves little. With a chance of
    // 0.98 in place of 1, a run of 200 draws would still pass about twice in 100 runs.
    for (int i = 0; i < 200; ++i) {
        SamplePoint<float> atOne(1), atNought(0);
        SamplePoint<Point2> atEdge({0.5f, 1}), atCentre({0.5f, 0.5f});
        kept[0] += line.IsSampleAccepted(atOne);
        kept[1] += line.IsSampleAccepted(atNought);
        kept[2] += square.IsSampleAccepted(atEdge);
        kept[3] += square.IsSampleAccepted(atCentre);
    }
    EXPECT_THAT(kept, ElementsAre(200, 0, 200, 0));
    DistributionSamplePointSelector<float> copy(line);
    SamplePoint<float> centre(0);
    EXPECT_FALSE(copy.IsSampleAccepted(centre)) << "a copy keeps the filter";

    // Disabled, or without a filter, it keeps everything.
    square.Enabled(false);
    DistributionSamplePointSelector<float> unfiltered;
    SamplePoint<float> atNought(0);
    SamplePoint<Point2> atCentre({0.5f, 0.5f});
    EXPECT_TRUE(square.IsSampleAccepted(atCentre));
    EXPECT_TRUE(unfiltered.IsSampleAccepted(atNought));
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(SampleShapers, ARegularBoundaryIsBuiltWhenItsShapeChanges) {
    RegularSamplePointBoundary2 boundary;
    // Five is the side count the boundary starts with, so setting it changes nothing and no
    // vertices are made. Without vertices it lets even a point near the corner pass.
    boundary.SideCount(5);
    EXPECT_EQ(boundary.VertexCount(), 0) << "five sides already";
    SamplePoint<Point2> outside({0.99f, 0.99f});
    EXPECT_TRUE(boundary.IsSampleAccepted(outside));

    boundary.SideCount(4);
    ASSERT_EQ(boundary.VertexCount(), 4);
    // The first vertex is straight above the centre at the starting radius of 0.5, and the others
    // follow clockwise with y upwards.
    const Point2 diamond[] = {{0.5f, 1}, {1, 0.5f}, {0.5f, 0}, {0, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(boundary.GetVertex(i).x, diamond[i].x, 1e-6f) << i;
        EXPECT_NEAR(boundary.GetVertex(i).y, diamond[i].y, 1e-6f) << i;
    }
    EXPECT_FALSE(boundary.IsSampleAccepted(outside));
    boundary.Enabled(false);
    EXPECT_TRUE(boundary.IsSampleAccepted(outside));
    boundary.Enabled(true);

    boundary.Radius(0.25f);
    EXPECT_EQ(boundary.Radius(), 0.25f);
    EXPECT_EQ(boundary.GetVertex(0), Point2(0.5f, 0.75f));
    // A negative radius is held at 0, and the vertices stay four in number; it takes a side count
    // of 0 to empty the boundary.
    boundary.Radius(-1);
    EXPECT_EQ(boundary.Radius(), 0);
    EXPECT_EQ(boundary.VertexCount(), 4);
    boundary.SideCount(0);
    EXPECT_EQ(boundary.VertexCount(), 0);

    // Vertices are found again to within 1e-6.
    SamplePointBoundary2 square;
    const Point2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.SetVertices(corners, 4);
    // Measured against the corner (1, 0), 2e-6 is too far off and 5e-7 is near enough.
    EXPECT_FALSE(square.RemoveVertex({1, 2e-6f}));
    EXPECT_TRUE(square.RemoveVertex({1, 5e-7f}));
    ASSERT_EQ(square.VertexCount(), 3);
    EXPECT_EQ(square.GetVertex(1), Point2(1, 1));
    // The triangle (0, 0), (2, 1), (0, 1) has its lower edge at y = x / 2, which is 0.6 at x =
    // 1.2, so (1.2, 0.8) is inside although it was outside the unit square.
    square.SetVertex(1, {2, 1});
    SamplePoint<Point2> right({1.2f, 0.8f});
    EXPECT_TRUE(square.IsSampleAccepted(right));
}

using SamplePointSets = SystemTest;

TEST_F(SamplePointSets, ACopyKeepsTheSumAndWhetherItIsNormalised) {
    SamplePointSet<Point2> set;
    // Nothing is generated here; the sampler is needed because a set without one reports a sum of
    // 1 in place of the real 1 + 3.
    set.Sampler(new HaltonSampler2);
    set.AddSample(SamplePoint<Point2>({0, 0}, 1));
    set.AddSample(SamplePoint<Point2>({1, 0}, 3));
    const SamplePointSet<Point2> copy(set);
    EXPECT_EQ(copy.SampleWeightsSum(), 4);
    EXPECT_FALSE(copy.IsNormalized());
    ASSERT_EQ(copy.SampleCount(), 2);
    EXPECT_EQ(copy[1], SamplePoint<Point2>({1, 0}, 3));

    set.Normalize();
    SamplePointSet<Point2> assigned;
    assigned.Sampler(new HaltonSampler2);
    assigned.AddSample(SamplePoint<Point2>({0.5f, 0.5f}, 7));
    assigned = set;
    EXPECT_TRUE(assigned.IsNormalized());
    EXPECT_EQ(assigned.SampleWeightsSum(), 1);
    // False means there was nothing left to do. The weights 1 and 3 had been divided by their sum
    // 4, which makes 0.25 and 0.75.
    EXPECT_FALSE(assigned.Normalize());
    ASSERT_EQ(assigned.SampleCount(), 2);
    EXPECT_EQ(assigned[0].Weight(), 0.25f);
    assigned.AddSample(SamplePoint<Point2>({0, 1}, 1));
    EXPECT_EQ(std::pair(assigned.IsNormalized(), assigned.SampleWeightsSum()), std::pair(false, 2.0f))
        << "a new sample undoes the normalisation";

    const AutoPtr<SamplePointSet<Point2>> clone = copy.Clone();
    EXPECT_EQ(clone->SampleWeightsSum(), 4);
    EXPECT_TRUE(clone->Normalize());

    // A disabled set counts nothing but keeps its samples, and its copies are disabled too.
    set.Enabled(false);
    const SamplePointSet<Point2> disabled(set);
    EXPECT_EQ(disabled.SampleCount(), 0);
    EXPECT_EQ(disabled.GetSample(1).Weight(), 0.75f);
    // Emptying the set also resets the sum and the normalised state, and removing from an empty
    // set returns false without a message.
    set.RemoveAllSamples();
    EXPECT_EQ(set.SampleWeightsSum(), 0);
    EXPECT_FALSE(set.IsNormalized());
    EXPECT_FALSE(set.RemoveSampleAt(0));
    EXPECT_FALSE(set.RemoveSample(SamplePoint<Point2>({0, 0})));

    // Without a generator the sum is 1, whatever the samples weigh.
    SamplePointSet<float> idle;
    idle.AddSample(SamplePoint<float>(0.5f, 3));
    EXPECT_EQ(idle.SampleWeightsSum(), 1);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(SamplePointSets, TakeAsManyCoordinatesOfTheGeneratorAsTheyHave) {
    // The generator skips the origin: the digits of 1, 2, 3 mirrored behind the point in base 2
    // give 1/2, 1/4, 3/4, and in base 3 they give 1/3, 2/3, 1/9.
    constexpr Point2 kHalton[] = {{1 / 2.f, 1 / 3.f}, {1 / 4.f, 2 / 3.f}, {3 / 4.f, 1 / 9.f}};
    SamplePointSet<float> line;
    SamplePointSet<Point3> cube;
    line.Sampler(new HaltonSampler2);
    cube.Sampler(new HaltonSampler2);
    ASSERT_EQ(line.GenerateSamples(3), 3);
    // The arguments are the samples of one round and the number of rounds, and the result is their
    // product. The line uses one coordinate of the generator; the cube gets two and a z of 0.
    ASSERT_EQ(cube.GenerateSamples(1, 3), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(line[i].Position(), kHalton[i].x) << i;
        EXPECT_NEAR(cube[i].Position().x, kHalton[i].x, 1e-6f) << i;
        EXPECT_NEAR(cube[i].Position().y, kHalton[i].y, 1e-6f) << i;
        EXPECT_EQ(cube[i].Position().z, 0) << i;
        EXPECT_EQ(cube[i].Weight(), 1 / 3.f) << i;
    }
    EXPECT_EQ(cube.SampleWeightsSum(), 1);

    // A generator that spaces its samples evenly is told how many to space.
    SamplePointSet<float> even;
    even.Sampler(new UniformSampler1);
    // Two rounds of two are spaced as four: 0.125, 0.375, 0.625, 0.875. Spaced for one round, they
    // would fall on 0.25 and 0.75.
    ASSERT_EQ(even.GenerateSamples(2, 2), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(even[i].Position(), (i + 0.5f) / 4) << i;
    }

    // No rounds draw nothing, but the set is normalised all the same.
    EXPECT_EQ(cube.GenerateSamples(4, 0), 0);
    EXPECT_TRUE(cube.IsNormalized());
    EXPECT_EQ(cube.SampleWeightsSum(), 1);

    // Along a line only the very position is removed.
    EXPECT_FALSE(line.RemoveSample(SamplePoint<float>(kHalton[1].x + 1e-7f)));
    EXPECT_TRUE(line.RemoveSample(SamplePoint<float>(kHalton[1].x)));
    EXPECT_EQ(line.SampleCount(), 2);
    EXPECT_EQ(line[1].Position(), kHalton[2].x);
    // A place past the last is left alone.
    const float sum = line.SampleWeightsSum();
    line.SetSample(2, SamplePoint<float>(0.5f, 9));
    line.SetSample(-1, SamplePoint<float>(0.5f, 9));
    EXPECT_EQ(line.SampleCount(), 2);
    EXPECT_EQ(line.SampleWeightsSum(), sum);
}

// The boundary judges the sample as it comes and the filter weighs it there, before the transform moves it;
// the caller's sample stays as it was.
TEST_F(SamplePointSets, AcceptSamplesInTheOrderOfTheirShapers) {
    LinearFilter1 filter;
    const AutoPtr<SamplePointBoundary2> square = new SamplePointBoundary2;
    const Point2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square->SetVertices(corners, 4);
    const AutoPtr<IntensitySamplePointModifer<Point2>> weight = new IntensitySamplePointModifer<Point2>;
    weight->Filter(&filter);
    const AutoPtr<TransformSamplePointModifier<Point2>> move = new TransformSamplePointModifier<Point2>;
    move->Scale({2, 2, 1});
    SamplePointSet<Point2> set;
    set.Sampler(new HaltonSampler2);
    set.Boundary(square);
    set.Filter(weight);
    set.Transfrom(move);

    // This point tells the orders apart. It is about 0.35 from the centre when weighed first, but
    // would be 1 from it after moving to (0.5, -0.5), and there it would also fail the boundary.
    // The given weight of 9 is replaced.
    const SamplePoint<Point2> given({0.75f, 0.25f}, 9);
    ASSERT_TRUE(set.AcceptSample(given));
    EXPECT_EQ(given, SamplePoint<Point2>({0.75f, 0.25f}, 9));
    ASSERT_EQ(set.SampleCount(), 1);
    EXPECT_EQ(set[0].Position(), Point2(0.5f, -0.5f));
    EXPECT_EQ(set[0].Weight(), filter.EvalWeight(Length(Point2(0.25f, -0.25f))));
    EXPECT_EQ(set.SampleWeightsSum(), set[0].Weight());
    EXPECT_FALSE(set.AcceptSample(Point2(1.25f, 0.5f)));
    EXPECT_EQ(set.SampleCount(), 1);
}

// An assigned pattern has samples of its own, which the source's new ones leave alone.
TEST_F(SamplePointSets, AnAssignedRandomPatternKeepsItsSamples) {
    RandomSamplePattern2D source, assigned;
    source.Generate(4);
    assigned = source;
    source.Generate(2);
    ASSERT_EQ(assigned.SampleCount(), 4);
    EXPECT_EQ(assigned.SampleOffset(1), Point2(1 / 4.f, 2 / 3.f) - 0.5f);
    EXPECT_EQ(source.SampleCount(), 2);
}

TEST(CustomSamplePattern, HoldsThePointsItWasLastGiven) {
    const Point2 points[] = {{0.25f, -0.25f}, {0, 0.5f}, {-0.5f, 0}};
    CustomSamplePattern2D pattern;
    pattern.SetPoints(points, 3);
    // The second call replaces the first three points. The clone is taken before a null pointer
    // empties the pattern, even with a count of 3, and so it must still hold two.
    pattern.SetPoints(points + 1, 2);
    const AutoPtr<CustomSamplePattern2D> clone = pattern.Clone();
    pattern.SetPoints(nullptr, 3);
    EXPECT_EQ(pattern.SampleCount(), 0);
    ASSERT_EQ(clone->SampleCount(), 2);
    EXPECT_EQ(std::pair(clone->SampleOffset(0), clone->SampleOffset(1)), std::pair(points[1], points[2]));
}

using Jittering = DeviceTest;

// Without a pattern, or without a viewport to shift by, a jittered camera hands over its own projection.
TEST_F(Jittering, NeedsAPatternAndAViewport) {
    const AutoPtr<SharedMatrix> projection =
        new SharedMatrix(ADevMatrix::ComputeOrthoProjection(2, 2, 1, 9, true));
    const AutoPtr<JitteredCamera> camera = new JitteredCamera(nullptr, projection);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const _Box2 viewport(0, 0, 8, 8), none(0, 0, 0, 8);
    mDevice->SetViewport(&viewport);
    camera->Activate(*context);
    EXPECT_EQ(context->ProjMatrix(), projection.Get());

    camera->SetJitterMode(EJitterMode::Static, 4);
    // The pattern's offsets are in pixels and are divided by the viewport's size, so a width of 0
    // leaves no shift to compute.
    mDevice->SetViewport(&none);
    camera->Activate(*context);
    EXPECT_EQ(context->ProjMatrix(), projection.Get());
    mDevice->SetViewport(&viewport);
    camera->Activate(*context);
    EXPECT_NE(context->ProjMatrix(), projection.Get());
    // Eight pixels span 2 units of clip space, so an offset of 0.5 pixels shifts the projection by
    // 2 * 0.5 / 8 = 0.125.
    EXPECT_NEAR(context->ProjMatrix()->M41 - projection->M41, 2 * camera->SampleOffset().x / 8, 1e-6f);
    EXPECT_THAT(Messages(), IsEmpty());
}

} // namespace
} // namespace Vyr::Test
