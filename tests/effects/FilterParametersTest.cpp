// What a reconstruction filter tells a user interface of its settings, as effect parameters.

#include "support/SystemFixture.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/textures/ReconstructionFilter.h"

#include <memory>

namespace Vyr::Test {
namespace {

using namespace Devices;

using FilterParameters = SystemTest;

// A filter of fixed size describes no setting, one of variable size its "Sharpness"; a copy describes none.
TEST_F(FilterParameters, AFilterHasAParameterForEachSettingItDescribes) {
    const PointFilter1 point;
    EXPECT_EQ(point.Parameters(), nullptr);
    EXPECT_EQ(point.ParameterCount(), 0);
    EXPECT_EQ(point.GetParameter(0), nullptr);
    EXPECT_EQ(point.FindParamName(Intern(L"Sharpness")), -1);
    EXPECT_EQ(point.FindParamSemantic(Intern(L"Sharpness")), -1);

    const BoxFilter1 box;
    ASSERT_EQ(box.ParameterCount(), 1);
    const int sharpness = box.FindParamName(Intern(L"Sharpness"));
    ASSERT_EQ(sharpness, 0);
    EXPECT_EQ(box.GetParameter(sharpness), (*box.Parameters())[0]);
    EXPECT_EQ(box.GetParameter(sharpness)->AsFloat(), box.KernelSize());
    EXPECT_EQ(box.FindParamName(Intern(L"Blend")), -1);

    const std::unique_ptr<AFilter1> copy(box.Clone());
    EXPECT_EQ(copy->ParameterCount(), 0);
    EXPECT_EQ(copy->GetParameter(0), nullptr);
    EXPECT_EQ(copy->FindParamName(Intern(L"Sharpness")), -1);

    BoxFilter1 raised, assigned;
    raised.Pedestal(0.25f);
    raised.HeightScale(2);
    assigned = raised;
    EXPECT_EQ(std::pair(assigned.Pedestal(), assigned.HeightScale()), std::pair(0.25f, 2.0f));
}

} // namespace
} // namespace Vyr::Test
