// The order of the Marvane fragment builders and their guards.

#include "fragments/library/Definitions.h"
#include "vyr/materials/MarvaneFragments.h"

#include <mutex>

namespace Vyr::Devices {

namespace {

struct Builder {
    const char* guard; ///< The first fragment that the builder registers.
    void (*build)();
    bool wood; ///< The wood material needs it too.
};

constexpr Builder kBuilders[] = {
    {"MVCombiner", CreateMarvaneCombinerFragments, true},
    {"Fresnel_Schlick", CreateMarvaneUtilityShaderFragments, true},
    {"DiffuseLobe", CreateMarvaneDiffuseLobeFragments, true},
    {"MicrofacetLobe", CreateMarvaneMicrofacetLobeFragment, true},
    {"NDF_Beckmann", CreateMarvaneBeckmannFragments, true},
    {"NDF_GGX", CreateMarvaneGGXFragments, true},
    {"Evaluate_G", CreateMarvaneEvaluateGFragment, true},
    {"BRDF_Opaque", CreateMarvaneBRDFFragments, true},
    {"Environment_Opaque", CreateMarvaneEnvironmentFragments, true},
    {"Translucency", CreateMarvaneTranslucencyFragments, false},
    {"Emission", CreateMarvaneEmissionFragment, false},
    {"TilingOverallTransf", CreateMarvaneTilingFragments, false},
    {"MarvaneGlazingTransmissionAdjust", CreateMarvaneGlazingFragments, false},
};

} // namespace

void CreateMarvaneFragments(EMarvaneFragments upTo) {
    // The guard test and the registration are one step: a second thread waits rather than registering again.
    static std::mutex building;
    const std::lock_guard lock(building);
    for (const Builder& builder : kBuilders) {
        if ((upTo == EMarvaneFragments::All || builder.wood) &&
            !FragmentLibrary::AlreadyBuilt(builder.guard)) {
            builder.build();
        }
    }
}

} // namespace Vyr::Devices
