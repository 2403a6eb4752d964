/*
 * Checks the reconstruction filters by evaluating their weights at chosen offsets from the centre
 * and comparing them with known values and polynomials. Filters are made either by name through
 * the object factory or directly as concrete types when a test needs their own setters. The
 * remaining tests cover what may be set, what a clone or an assignment carries over, and how many
 * classes the factory lists.
 */
#include "support/SystemFixture.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/SampleGenerator.h"
#include "vyr/textures/ReconstructionFilter.h"

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;

class FilterTest : public Test::SystemTest {
protected:
    // The name must be one the factory has registered. The caller owns the new filter.
    static std::unique_ptr<AFilter1> Create(const wchar_t* name) {
        return std::unique_ptr<AFilter1>(ObjModel::Factory().CreateAs<AFilter1>(Intern(name)));
    }
};

TEST_F(FilterTest, WeightsMatchKnownValues) {
    // Many offsets come in pairs, on the edge of a kernel and just past it: BoxFilter still weighs
    // 1 at 0.5 but 0 at 0.51. MitNetFilter is not normalised, hence the 5 at its centre.
    // Stretching keeps the shape, so GaussianFilter of size 2 has at 1 the 0.25 that it has at 0.5
    // by default.
    const struct {
        const wchar_t* name;
        float offset, weight;
        float kernelSize = 0; ///< 0 keeps the filter's own.
    } kCases[] = {
        {L"PointFilter", 0, 1},
        {L"PointFilter", 0.001f, 0},
        {L"BoxFilter", 0.5f, 1},
        {L"BoxFilter", 0.51f, 0},
        {L"TentFilter", 0.25f, 0.75f},
        {L"QuadraticFilter", 0, 0.75f},
        {L"QuadraticFilter", 1, 0.125f},
        {L"SharpQuadraticFilter", 0.4f, 0.760464f},
        {L"SharpQuadraticFilter", 1, 0.116008f},
        {L"CubicFilter", 0.5f, 23 / 48.0f},
        {L"CubicFilter", 1.5f, 1 / 48.0f},
        {L"CatmullRomFilter", 0.5f, 9 / 16.0f},
        {L"CatmullRomFilter", 1, 0},
        {L"CatmullRomFilter", 1.5f, -1 / 16.0f},
        {L"MitNetFilter", 0, 5},
        {L"MitNetFilter", 2.01f, 0},
        {L"GaussianFilter", 0.5f, 0.25f},
        {L"CookFilter", 1, 0.158268f},
        {L"BlendFilter", 0, 0.566230f},
        {L"BlendFilter", 3, 0.066230f},
        {L"BlendFilter", 3.1f, 0},
        // Past the end of each kernel there is no weight.
        {L"TentFilter", 1.01f, 0},
        {L"QuadraticFilter", 1.51f, 0},
        {L"SharpQuadraticFilter", 1.41f, 0},
        {L"CubicFilter", 2.01f, 0},
        {L"CatmullRomFilter", 2.01f, 0},
        {L"GaussianFilter", 1.01f, 0},
        {L"CookFilter", 1.26f, 0},
        // The kernels whose size can be set stretch with it.
        {L"BoxFilter", 1.5f, 1, 2},
        {L"BoxFilter", 2.1f, 0, 2},
        {L"GaussianFilter", 1, 0.25f, 2},
        {L"CookFilter", 1, 0.349564f, 2},
        {L"BlendFilter", 0, 0.649018f, 2},
        {L"BlendFilter", 1, 0.207021f, 2},
        {L"BlendFilter", 2.1f, 0, 2},
    };
    for (const auto& [name, offset, weight, kernelSize] : kCases) {
        const auto filter = Create(name);
        ASSERT_TRUE(filter) << name;
        // Setting a size on a filter that has a fixed one can log a message, so only the rows that
        // give a size do it.
        if (kernelSize != 0) {
            filter->KernelSize(kernelSize);
        }
        EXPECT_NEAR(filter->EvalWeight(offset), weight, 2e-6) << name << " at " << offset;
        // Kernels are symmetric, and the mirrored offset must give exactly the same float.
        EXPECT_EQ(filter->EvalWeight(-offset), filter->EvalWeight(offset)) << name;
    }
}

// The paper's own choice, B = C = 1/3, before its division by 6.
TEST_F(FilterTest, MitchellNetravaliHasThePublishedPolynomials) {
    MitNetFilter1 filter;
    filter.Sharpness(1 / 3.0f);
    // Steps of 0.125 are exact in binary, so the loop really hits 1, where the two pieces meet at
    // 1/3, and 2, where the kernel falls to 0.
    for (float x = 0; x <= 2; x += 0.125f) {
        const float expected = x < 1 ? 7 * x * x * x - 12 * x * x + 16 / 3.0f
                                     : -7 / 3.0f * x * x * x + 12 * x * x - 20 * x + 32 / 3.0f;
        EXPECT_NEAR(filter.EvalWeight(x), expected, 1e-5) << x;
    }
}

TEST_F(FilterTest, ThePedestalEndsWithTheKernel) {
    LinearFilter1 tent;
    tent.KernelSize(2);
    tent.Pedestal(0.25f);
    tent.HeightScale(2);
    // The tent is at half height here, so 2 * 0.5 + 0.25 = 1.25: the height scale applies to the
    // tent but not to the pedestal. At 2 only the pedestal is left, and beyond it nothing.
    EXPECT_EQ(tent.EvalWeight(1), 1.25f);
    EXPECT_EQ(tent.EvalWeight(2), 0.25f);
    EXPECT_EQ(tent.EvalWeight(2.1f), 0);
}

TEST_F(FilterTest, NamesAndFixedSizesCannotBeSet) {
    CubicFilter1 cubic;
    cubic.KernelSize(3);
    cubic.Name(Intern(L"Other"));
    // Ignored without a message: the two expected below come from the calls on cubic.
    PointFilter1().KernelSize(3);
    EXPECT_THAT(Messages(), ElementsAre("kernel size not settable", "can't set name"));
    EXPECT_EQ(cubic.KernelSize(), 2);
    EXPECT_EQ(cubic.Name(), Intern(L"CubicFilter"));
    for (const auto& [name, size] :
         {std::pair(L"PointFilter", 0.0f), std::pair(L"BoxFilter", 0.5f), std::pair(L"TentFilter", 1.0f),
          std::pair(L"QuadraticFilter", 1.5f), std::pair(L"SharpQuadraticFilter", 1.4f),
          std::pair(L"CubicFilter", 2.0f), std::pair(L"CatmullRomFilter", 2.0f),
          std::pair(L"MitNetFilter", 2.0f), std::pair(L"GaussianFilter", 1.0f),
          std::pair(L"CookFilter", 1.25f), std::pair(L"BlendFilter", 3.0f)}) {
        EXPECT_EQ(Create(name)->KernelSize(), size) << name;
    }
}

TEST_F(FilterTest, ClonesKeepTheSettingsButNotTheParameters) {
    BlendVariableFilter1 filter;
    filter.Blend(0.9f);
    // The setter changes the filter but not its parameter, which keeps the default of 0.5.
    EXPECT_EQ(filter.GetParameter(filter.FindParamName(Intern(L"Blend")))->AsFloat(), 0.5f);

    const std::unique_ptr<AFilter1> clone(filter.Clone());
    // Equal weights show that the clone took over the blend of 0.9, although it has no parameters.
    EXPECT_EQ(clone->EvalWeight(1), filter.EvalWeight(1));
    EXPECT_EQ(clone->ParameterCount(), 0);

    BlendVariableFilter1 assigned;
    assigned = filter;
    // Assignment differs from Clone here: both sides end up with equal Parameters().
    EXPECT_EQ(assigned.Parameters(), filter.Parameters());
}

TEST_F(FilterTest, FiltersAndSamplersAreListedByTheFactory) {
    ListOfPUStrings filters, samplers;
    ObjModel::Factory().ClassList(Intern(L"Filter1"), filters);
    ObjModel::Factory().ClassList(Objects::HaltonSampler2().SuperClass(), samplers);
    // The same eleven filters whose sizes are checked above. Registering another class under
    // either base changes these counts.
    EXPECT_EQ(filters.Count(), 11);
    EXPECT_EQ(samplers.Count(), 7);
}

} // namespace
} // namespace Vyr::Devices
