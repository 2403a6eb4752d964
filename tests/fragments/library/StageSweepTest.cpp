#include "fragments/library/StageNames.h"
#include "support/FragmentSweep.h"

namespace Vyr::Test {

INSTANTIATE_TEST_SUITE_P(Texture, FragmentSweep, testing::ValuesIn(SweepCases(TextureFragmentNames())),
                         SweepCaseName);

INSTANTIATE_TEST_SUITE_P(Transparency, FragmentSweep,
                         testing::ValuesIn(SweepCases(TransparencyFragmentNames(), {})), SweepCaseName);

INSTANTIATE_TEST_SUITE_P(Blend, FragmentSweep, testing::Values(SweepCase{"mixColorWithTint"}), SweepCaseName);

} // namespace Vyr::Test
