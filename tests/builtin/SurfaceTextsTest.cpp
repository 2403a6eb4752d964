#include "shaders/DepthMapTexts.h"
#include "shaders/GoochTexts.h"
#include "shaders/GradientTexts.h"
#include "shaders/HatchTexts.h"
#include "shaders/MipmapGenerationTexts.h"
#include "shaders/SilhouetteTexts.h"
#include "shaders/ZebraTexts.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EDialect;

const MacroTable kDepthMapMacros = {
    {"SLOPE_BIAS", All},
    {"LINEAR", All},
    {"RADIAL", All, {"NO_CLIP"}},
    {"CLIPPING", D3D12},
    {"NO_CLIP", D3D10 | D3D12, {"CLIPPING"}},
    {"INSTANCED", D3D10},
    {"NO_PS", D3D10},
    {"CSMMV", D3D10, {"NO_PS"}},
    {"CSMMV", D3D10, {"LINEAR", "INSTANCED"}},
    {"CSMMV", D3D10, {"RADIAL", "NO_CLIP"}},
};

const MacroTable kGoochMacros = {
    {"WARM_COOL_COLOR_SOURCE_LITERAL", All},
    {"VERTEX_COLORS", All},
    {"VERTEX_COLORS_ALPHA", All, {"VERTEX_COLORS"}},
    {"EXTRA_COLOR", All},
    {"LIGHT_DIR_FROM_SYSTEM", All},
    {"FLIP_BACKFACING_NORMALS", All},
};

const MacroTable kGradientMacros = {
    {"CLIPPING", ~D3D9},
    {"ALPHA_TEST", ~D3D9},
    {"DRAW_ORDER_Z", All},
    {"CLIPPING", All, {"DRAW_ORDER_Z"}},
};

const MacroTable kHatchMacros = {{"LOCAL_VIEWER", All}, {"FLIP_BACKFACING_NORMALS", All}};

const MacroTable kMipmapMacros = {
    {"CONVERT_TO_SRGB", All},     {"NON_POWER_OF_TWO_0", None}, {"NON_POWER_OF_TWO_1", None},
    {"NON_POWER_OF_TWO_2", None}, {"NON_POWER_OF_TWO_3", None},
};

const MacroTable kSilhouetteMacros = {{"PATTERN", All}, {"CLIPPING", All}, {"LOCAL_VIEWER", All}};

const MacroTable kZebraMacros = {
    {"ZEBRA_SPHERICAL", All},          {"ZEBRA_HIGHLIGHT_RINGS", All},     {"ZEBRA_STRIPE_TUNNEL_NORM", All},
    {"ZEBRA_STRIPE_TUNNEL_REFL", All}, {"ZEBRA_LATITUDE_RINGS_NORM", All}, {"ZEBRA_LATITUDE_RINGS_REFL", All},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(DepthMap, ShaderTextCheck, EachText(kDepthMapTexts, kDepthMapMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Gooch, ShaderTextCheck, EachText(kGoochTexts, kGoochMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Gradient, ShaderTextCheck, EachText(kGradientTexts, kGradientMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Hatch, ShaderTextCheck, EachText(kHatchTexts, kHatchMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(Mipmap, ShaderTextCheck, EachText(kMipmapGenerationTexts, kMipmapMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(Silhouette, ShaderTextCheck, EachText(kSilhouetteTexts, kSilhouetteMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(Zebra, ShaderTextCheck, EachText(kZebraTexts, kZebraMacros), DialectName);

} // namespace Vyr::Test
