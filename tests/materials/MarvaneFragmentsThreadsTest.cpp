#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

int RegisteredFragments() {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(Intern(L"ShadeFragment"), names);
    return names.Count();
}

using MarvaneFragmentsThreads = SystemTest;

// The first materials may be made on several threads at once: one of them builds, the others wait for it, so
// that every thread finds the prototypes complete when its call returns.
TEST_F(MarvaneFragmentsThreads, FirstMaterialsOnSeveralThreadsBuildOnce) {
    const int before = RegisteredFragments();
    RunThreads(6, [](int index) {
        const bool wood = index % 2;
        CreateMarvaneFragments(wood ? EMarvaneFragments::Wood : EMarvaneFragments::All);
        // The last fragment of the last builder that the call needs.
        EXPECT_TRUE(ObjModel::Factory().Contains(
            Intern(wood ? L"Environment_Ambient" : L"MarvaneGlazingComputeOpaque")));
    });
    const int built = RegisteredFragments() - before;
    CreateMarvaneFragments();
    EXPECT_EQ(RegisteredFragments() - before, built);
}

} // namespace
} // namespace Vyr::Test
