#include "shaders/LineTexts.h"
#include "shaders/PatternedLineSegmentTexts.h"
#include "shaders/PatternedPolylineTexts.h"
#include "shaders/SolidLineSegmentTexts.h"
#include "shaders/SolidPolylineTexts.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EDialect;

const MacroTable kLineMacros = {
    {"TEXTURE", All},
    {"DRAW_ORDER_Z", All},
    {"CLIPPING", None},
    {"CLIPPING", D3D9, {"DRAW_ORDER_Z"}},
    {"VERTEX_COLORS", All},
    {"VERTEX_COLORS_ALPHA", All, {"VERTEX_COLORS"}},
    {"NO_COLOR_INTERPOLATION", ~D3D9, {"VERTEX_COLORS"}},
    {"EXTRA_COLOR", All},
    {"EXTRUSION_SM2", All},
    {"ANTIALIASING_SM2", All, {"EXTRUSION_SM2", "ANTIALIASING_GRADIENT_PASS"}},
    {"ANTIALIASING_SOLID_PASS", All, {"EXTRUSION_SM2", "ANTIALIASING_SM2"}},
    {"EXTRUSION_SM4", ~D3D9, {"TESSELLATION", "BEZIER", "CUBICBEZIER"}},
    {"ANTIALIASING_SM4", ~D3D9, {"EXTRUSION_SM4", "ANTIALIASING_SOLID_PASS"}},
    {"ANTIALIASING_GRADIENT_PASS", ~D3D9, {"EXTRUSION_SM4", "ANTIALIASING_SM4"}},
    {"LINECAP_NONE", ~D3D9, {"EXTRUSION_SM4", "LINECAP_ROUND"}},
    {"LINEJOIN_NONE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_ROUND"}},
    {"LINECAP_ROUND",
     ~D3D9,
     {"EXTRUSION_SM4", "LINEJOIN_ROUND", "TEXTURE", "VERTEX_COLORS", "NO_COLOR_INTERPOLATION"}},
    {"LINECAP_TRIANGLE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_BEVEL"}},
    {"LINECAP_SQUARE", ~D3D9, {"EXTRUSION_SM4", "LINEJOIN_MITER"}},
    {"LINEJOIN_BEVEL", ~D3D9, {"EXTRUSION_SM4", "LINECAP_TRIANGLE"}},
    {"LINEJOIN_MITER", ~D3D9, {"EXTRUSION_SM4", "LINECAP_SQUARE"}},
    {"LINEJOIN_ROUND", ~D3D9, {"EXTRUSION_SM4"}},
    {"LINEJOIN_DIAMOND", ~D3D9, {"EXTRUSION_SM4"}},
    {"WEIGHTED_AVERAGE", All},
    {"WEIGHTED_PRODUCT", All},
    {"TARGET_16BIT", All, {"WEIGHTED_PRODUCT"}},
    {"LINKED_LIST_OIT", D3D10 | D3D12},
    {"TESSELLATION", ~D3D9, {"BEZIER", "QUADRICBEZIER"}},
    {"BEZIER", ~D3D9, {"TESSELLATION", "QUADRICBEZIER"}},
    {"QUADRICBEZIER", ~D3D9, {"TESSELLATION", "BEZIER"}},
    {"CUBICBEZIER", ~D3D9, {"TESSELLATION", "BEZIER", "VERTEX_COLORS", "NO_COLOR_INTERPOLATION"}},
    {"RATIONALPATCHES", ~D3D9, {"TESSELLATION", "BEZIER", "CUBICBEZIER", "TEXTURE"}},
};

const MacroTable kSolidLineMacros = {{"DRAW_ORDER_Z", None}, {"CLIPPING", ~D3D9}};
const MacroTable kPatternedLineMacros = {
    {"DRAW_ORDER_Z", None}, {"CLIPPING", ~D3D9}, {"LINE_SCREEN_PATTERNED", All}};

} // namespace

INSTANTIATE_TEST_SUITE_P(Line, ShaderTextCheck, EachText(kLineTexts, kLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(SolidLineSegment, ShaderTextCheck,
                         EachText(kSolidLineSegmentTexts, kSolidLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(SolidPolyline, ShaderTextCheck, EachText(kSolidPolylineTexts, kSolidLineMacros),
                         DialectName);
INSTANTIATE_TEST_SUITE_P(PatternedLineSegment, ShaderTextCheck,
                         EachText(kPatternedLineSegmentTexts, kPatternedLineMacros), DialectName);
INSTANTIATE_TEST_SUITE_P(PatternedPolyline, ShaderTextCheck,
                         EachText(kPatternedPolylineTexts, kPatternedLineMacros), DialectName);

} // namespace Vyr::Test
