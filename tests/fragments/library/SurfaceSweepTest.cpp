/*
 * Instantiates the fragment sweep over four lists of surface fragment names, one instance per
 * list, so the prefix in a test's name tells which list its fragment came from; no exceptions are
 * passed.
 */
#include "fragments/library/SurfaceNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Diffuse, FragmentSweep, testing::ValuesIn(SweepCases(DiffuseFragmentNames())),
                         SweepCaseName);
INSTANTIATE_TEST_SUITE_P(Specular, FragmentSweep, testing::ValuesIn(SweepCases(SpecularFragmentNames())),
                         SweepCaseName);
INSTANTIATE_TEST_SUITE_P(Combiners, FragmentSweep, testing::ValuesIn(SweepCases(CombinerFragmentNames())),
                         SweepCaseName);
INSTANTIATE_TEST_SUITE_P(Lights, FragmentSweep, testing::ValuesIn(SweepCases(LightFragmentNames())),
                         SweepCaseName);

} // namespace Vyr::Test
