#include "fragments/library/SurfaceNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Diffuse, FragmentSweep, testing::ValuesIn(SweepCases(DiffuseFragmentNames())),
                         SweepCaseName);
INSTANTIATE_TEST_SUITE_P(Specular, FragmentSweep, testing::ValuesIn(SweepCases(SpecularFragmentNames())),
                         SweepCaseName);

} // namespace Vyr::Test
