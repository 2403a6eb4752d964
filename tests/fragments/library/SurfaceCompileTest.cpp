// Every graph of the surface builder, made a whole shader where it is only a part of one, goes through the
// stage compiler: as GLSL, whose effect the OpenGL driver links, and as HLSL 10.0, which glslang compiles.

#include "fragments/library/SurfaceNames.h"
#include "fragments/library/SurfaceShader.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using namespace SurfaceShaders;

class SurfaceGraphCompile : public PictureTest, public testing::WithParamInterface<std::string> {};

TEST_P(SurfaceGraphCompile, LinksAsGLSL) {
    const Compiled glsl = CompileFor(*mDevice, GetParam());
    ASSERT_TRUE(glsl.compiled) << glsl.errors << glsl.text;
    EXPECT_EQ(glsl.errors, "");
    EXPECT_TRUE(MakeInstance(glsl.text)) << glsl.text;
}

TEST_P(SurfaceGraphCompile, CompilesAsHLSL10) {
    DiagnosticSetup setup{.className = N("VirtualDeviceDx10")};
    const AutoPtr<AVirtualDevice> direct3D = CreateDiagDevice(setup);
    const Compiled hlsl = CompileFor(*direct3D, GetParam());
    ASSERT_TRUE(hlsl.compiled) << hlsl.errors << hlsl.text;
    EXPECT_EQ(hlsl.errors, "");
    EXPECT_TRUE(GlslangAccepts(Preprocessed(hlsl.text, {}), false)) << hlsl.text;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceGraphCompile, testing::ValuesIn(SurfaceGraphNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace Vyr::Test
