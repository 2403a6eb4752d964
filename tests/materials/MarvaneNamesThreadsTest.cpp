// The first Marvane materials, made on many threads at once.

#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <atomic>

namespace Vyr::Test {
namespace {

using namespace Devices;

using MarvaneNameTableThreads = SystemTest;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Threads that make their first materials at once all find the whole table and every fragment once.
TEST_F(MarvaneNameTableThreads, FirstMaterialsOnManyThreadsSeeAWholeTable) {
    std::atomic<int> incomplete = 0;
    RunThreads(8, [&](int) {
        const MarvaneMaterial material;
        const MarvaneNameTable& n = MarvaneNames();
        incomplete += !n.guard || !n.Anisotropy2 || n.records.size() != 28;
    });
    EXPECT_EQ(incomplete, 0);
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N("ShadeFragment"), names);
    int combiners = 0;
    for (const UString* name : names) {
        combiners += name == N("MVCombiner");
    }
    EXPECT_EQ(combiners, 1);
}

} // namespace
} // namespace Vyr::Test
