#include "common/effect_text/preprocessor/Preprocessor.h"
#include "fragments/compiler/StagePair.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

Tokens Preprocessed(std::string_view text) {
    EffectText::SourceStore store;
    Tokens tokens;
    for (const EffectText::Token& token : EffectText::Preprocess(text, {}, store)) {
        if (!token.IsEnd()) {
            tokens.emplace_back(token.text);
        }
    }
    return tokens;
}

AutoPtr<BaseSourceGenerator> HLSLGenerator(float version) {
    AutoPtr<BaseSourceGenerator> generator = new BaseSourceGenerator;
    generator->LanguageVersion(version);
    return generator;
}

AutoPtr<GLSLSourceGenerator> GLSLGenerator() {
    AutoPtr<GLSLSourceGenerator> generator = new GLSLSourceGenerator;
    generator->Language(N("GLSL"));
    generator->LanguageVersion(3.0f);
    return generator;
}

using GeneratedStages = SystemTest;

// Both stages in both dialects; glslang is the only HLSL compiler at hand, so the texts are only compiled.
TEST_F(GeneratedStages, CompileAsHLSL) {
    for (const float version : {9.0f, 10.0f}) {
        SCOPED_TRACE("HLSL " + std::to_string(version));
        const AutoPtr<BaseSourceGenerator> generator = HLSLGenerator(version);
        StagePair stages(*generator);
        const std::string text = stages.HLSL();
        EXPECT_EQ(stages.Errors(), "");
        EXPECT_TRUE(GlslangAccepts(Preprocessed(text), version < 10.0f)) << text;
    }
}

class GeneratedGLSLStages : public PictureTest {};

// The driver compiles and links the pair, and the picture is the pixel stage's formula.
TEST_F(GeneratedGLSLStages, LinkAndDrawTheirFormula) {
    const AutoPtr<GLSLSourceGenerator> generator = GLSLGenerator();
    StagePair stages(*generator);
    const std::string text = stages.GLSL();
    EXPECT_EQ(stages.Errors(), "");
    const AutoPtr<EffectInstance> instance = MakeInstance(text);
    ASSERT_TRUE(instance) << text;
    const Image expected(mWidth, mHeight, [&](int x, int y) {
        return StagePair::Shade((static_cast<float>(x) + 0.5f) / static_cast<float>(mWidth),
                                (static_cast<float>(y) + 0.5f) / static_cast<float>(mHeight));
    });
    EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance); }), SamePixels(expected)) << text;
}

} // namespace
} // namespace Vyr::Test
