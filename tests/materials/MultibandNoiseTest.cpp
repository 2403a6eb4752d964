// The multiband noise fragments: every form compiled, and the GLSL and Direct3D 10 texts drawn on the OpenGL
// device with the noise textures bound, against the noise computed here from the tables and from the
// published algorithm.

#include "materials/ReferenceNoise.h"
#include "support/FragmentSweep.h"
#include "support/Messages.h"
#include "support/PixelProbe.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/materials/NoiseTextureSet.h"
#include "vyr/materials/WoodFragments.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;

INSTANTIATE_TEST_SUITE_P(MultibandNoise, FragmentSweep,
                         testing::ValuesIn(SweepCases({"Perlin_MultibandInoise", "Perlin_MultibandInoise_3F"},
                                                      CreateMultibandNoiseShaderFragments)),
                         SweepCaseName);

// ---- registration ---------------------------------------------------------------------------------------

using EType = EParameterType;
using MultibandNoiseRegistration = SystemTest;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

TEST_F(MultibandNoiseRegistration, FragmentsCarryTheirInputsFormsAndFunctions) {
    CreateMultibandNoiseShaderFragments();
    struct Shape {
        const char* name;
        const char* function;
        std::vector<std::pair<const char*, EType>> inputs;
    };
    const Shape shapes[] = {
        {"Perlin_MultibandInoise",
         "multiband_inoise",
         {{"inoise_perm_texture", EType::Texture1},
          {"inoise_perm_texture_sampler", EType::Sampler},
          {"inoise_grad_texture", EType::Texture1},
          {"inoise_grad_texture_sampler", EType::Sampler},
          {"inoise_p", EType::Float},
          {"inoise_bands", EType::Int},
          {"inoise_weights", EType::Float4},
          {"inoise_frequencies", EType::Float4}}},
        {"Perlin_MultibandInoise_3F",
         "multiband_inoise_3f",
         {{"inoise_perm_texture_3f", EType::Texture2},
          {"inoise_perm_texture_3f_sampler", EType::Sampler},
          {"inoise_grad_texture_3f", EType::Texture1},
          {"inoise_grad_texture_3f_sampler", EType::Sampler},
          {"inoise_p_3f", EType::Float3},
          {"inoise_bands", EType::Int},
          {"inoise_weights", EType::Float4},
          {"inoise_frequencies", EType::Float4}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(shape.name));
        ASSERT_TRUE(fragment);
        EXPECT_EQ(fragment->FragmentType(), EFragmentType::Plumbing);
        ASSERT_EQ(fragment->KeywordCount(), 1);
        EXPECT_EQ(fragment->Keyword(0), N("utility"));
        ASSERT_EQ(fragment->OutputCount(), 1);
        EXPECT_EQ(fragment->Output(0)->Name(), N(shape.name));
        EXPECT_EQ(fragment->Output(0)->Type(), EType::Float);

        ASSERT_EQ(fragment->InputCount(), std::ssize(shape.inputs));
        for (int i = 0; i < fragment->InputCount(); ++i) {
            const InParameter* input = fragment->Input(i);
            EXPECT_EQ(input->Name(), N(shape.inputs[i].first));
            EXPECT_EQ(input->Type(), shape.inputs[i].second) << shape.inputs[i].first;
            // The textures and samplers come from the noise set; every other input starts at zero.
            EXPECT_EQ(input->IsSet(), i >= 4) << shape.inputs[i].first;
        }

        const std::pair<const char*, float> forms[] = {
            {"HLSL", 10.0f}, {"HLSL", 9.0f}, {"GLSL", 2.0f}, {"GLSL", 3.0f}};
        ASSERT_EQ(fragment->ImplementationCount(), std::ssize(forms));
        for (int i = 0; i < std::ssize(forms); ++i) {
            const auto* form = dynamic_cast<SourceImplementation*>(fragment->Implementation(i));
            ASSERT_TRUE(form && form->FunctionName());
            EXPECT_EQ(form->Renderer(), N("VyrRenderer"));
            EXPECT_EQ(form->Language(), N(forms[i].first));
            EXPECT_EQ(form->LanguageVersion(), forms[i].second);
            EXPECT_EQ(form->FunctionName()->View(), shape.function);
        }
        const auto source = [&](int i) {
            return dynamic_cast<SourceImplementation*>(fragment->Implementation(i))->Source(0)->View();
        };
        EXPECT_NE(source(0), source(1));
        EXPECT_EQ(source(2), source(3));
    }
    EXPECT_TRUE(Messages().empty());
}

// ---- drawn noise ----------------------------------------------------------------------------------------

constexpr int kWidth = 64;

// The one-dimensional noise from the library's tables: a gradient at each whole number, chosen through the
// permutation, faded between the two around p.
double Noise1D(double p) {
    const int i = static_cast<int>(std::floor(p));
    const auto& perm = NoiseTextureSet::Permutation();
    const auto& grad = NoiseTextureSet::Gradients1D();
    const double g0 = grad[perm[i & 255]], g1 = grad[perm[(i + 1) & 255]];
    const double f = p - std::floor(p);
    return Lerp(Fade(f), g0 * f, g1 * (f - 1));
}

/// A band setting of one row: the count, the weights and the frequencies.
struct Bands {
    int count;
    std::array<double, 4> weights;
    std::array<double, 4> frequencies;
};

// Zero bands; one plain band; three, where the fourth weight must stay unused; four.
const std::array<Bands, 4> kBands = {{
    {0, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {1, {1, 7, 7, 7}, {1, 3, 3, 3}},
    {3, {0.5, 0.25, 0.125, 9}, {1, 2.5, 4, 8}},
    {4, {0.6, -0.3, 0.2, 0.1}, {0.7, 1.9, 3.3, 6.1}},
}};

template <class Noise>
double Summed(const Bands& bands, Noise noise) {
    double sum = 0;
    for (int i = 0; i < bands.count; ++i) {
        sum += bands.weights[i] * noise(bands.frequencies[i]);
    }
    return sum;
}

/// The point of pixel x: below and above zero and past 256; whole numbers in every seventh column.
double Point1D(int x) {
    return x % 7 == 0 ? x * 3.0 - 90.0 : (x - 20) * 0.731 + (x > 48 ? 250.0 : 0.0);
}

std::array<double, 3> Point3D(int x, int y) {
    return {(x - 20) * 0.437 + 0.11 * y, (x % 11) * 0.913 - 4.2 + 0.3 * y, x * 0.219 + 3.05 - 0.7 * y};
}

std::string Vec4(const std::array<double, 4>& v) {
    std::string out = "vec4(";
    for (int i = 0; i < 4; ++i) {
        out += (i ? ", " : "") + std::to_string(v[i]);
    }
    return out + ")";
}

class MultibandNoiseRows : public PictureTest {
protected:
    MultibandNoiseRows() { CreateMultibandNoiseShaderFragments(); }
    ~MultibandNoiseRows() override { NoiseTextureSet::ReleaseAll(); }

    /// The text of a registered fragment in one language, GLSL 3.0 unless said.
    std::string Functions(const char* name, const wchar_t* language = L"GLSL", float version = 3.0f) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(name)));
        EXPECT_TRUE(fragment) << name;
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(language), version, 0.0f));
        EXPECT_TRUE(form) << name;
        const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
        EXPECT_EQ(texts.size(), 1u) << name;
        return texts.empty() ? std::string() : texts.front().functions;
    }

    /// One pixel for each point and one row for each band setting; `call` is the call on `p` and the
    /// row's `bands`, `weights` and `frequencies`.
    Image Draw(const std::string& functions, const std::string& point, const std::string& call,
               NoiseTextureSet::ETable permutation, NoiseTextureSet::ETable gradient, const char* kind) {
        std::string rows;
        for (std::size_t r = 0; r < kBands.size(); ++r) {
            rows += "    if (y == " + std::to_string(r) + ") { bands = " + std::to_string(kBands[r].count) +
                    "; weights = " + Vec4(kBands[r].weights) +
                    "; frequencies = " + Vec4(kBands[r].frequencies) + "; }\n";
        }
        const std::string declarations =
            "uniform texture" + std::string(kind) +
            " permMap;\n"
            "uniform sampler" +
            kind +
            " permSampler = sampler_state { Texture = <permMap>; };\n"
            "uniform texture1D gradMap;\n"
            "uniform sampler1D gradSampler = sampler_state { Texture = <gradMap>; };\n";
        const std::string pixel =
            functions +
            "\nvoid main() {\n"
            "    int x = int(gl_FragCoord.x);\n"
            "    int y = int(gl_FragCoord.y);\n"
            "    int bands = 0; vec4 weights = vec4(0.0); vec4 frequencies = vec4(0.0);\n" +
            rows + "    " + point + "\n    ColorOut = vec4(" + call + ", 0.0, 0.0, 1.0);\n}\n";
        return DrawEffect(PixelProbeEffect(pixel, declarations), permutation, gradient);
    }

    /// The same from a Direct3D 10 text, run through glslang, whose probe reads the point `p` of the pixel at
    /// x, y and calls `call`.
    Image DrawHlsl(const std::string& functions, const std::string& point, const std::string& call,
                   NoiseTextureSet::ETable permutation, NoiseTextureSet::ETable gradient, const char* kind) {
        std::string rows;
        for (std::size_t r = 0; r < kBands.size(); ++r) {
            rows += "    if (y == " + std::to_string(r) + ") { bands = " + std::to_string(kBands[r].count) +
                    "; weights = float" + Vec4(kBands[r].weights).substr(3) + "; frequencies = float" +
                    Vec4(kBands[r].frequencies).substr(3) + "; }\n";
        }
        const std::string probe = "Texture" + std::string(kind) +
                                  " permMap;\nSamplerState permSampler;\nTexture1D gradMap;\nSamplerState "
                                  "gradSampler;\n" +
                                  functions +
                                  "\nfloat4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                                  "    int x = int(position.x);\n"
                                  "    int y = int(position.y);\n"
                                  "    int bands = 0; float4 weights = 0.0; float4 frequencies = 0.0;\n" +
                                  rows + "    " + point + "\n    return float4(" + call +
                                  ", 0.0, 0.0, 1.0);\n}\n";
        std::string glsl = HlslProbeAsGlsl(probe, "PS_Probe");
        // The device's effect names each texture's sampler; spirv-cross names each pair it combines.
        glsl = std::regex_replace(glsl, std::regex("SPIRV_Cross_CombinedpermMap\\w*"), "permSampler");
        glsl = std::regex_replace(glsl, std::regex("SPIRV_Cross_CombinedgradMap\\w*"), "gradSampler");
        glsl = std::regex_replace(
            glsl, std::regex("(layout\\([^)]*\\) )?uniform sampler\\w+ (permSampler|gradSampler);\n"), "");
        const std::string declarations =
            "uniform texture" + std::string(kind) + " permMap;\nuniform sampler" + kind +
            " permSampler = sampler_state { Texture = <permMap>; };\n"
            "uniform texture1D gradMap;\n"
            "uniform sampler1D gradSampler = sampler_state { Texture = <gradMap>; };\n";
        return DrawEffect(PixelProbeEffect(glsl, declarations), permutation, gradient);
    }

    Image DrawEffect(const std::string& effect, NoiseTextureSet::ETable permutation,
                     NoiseTextureSet::ETable gradient) {
        NoiseTextureSet* set = NoiseTextureSet::Acquire(mDevice);
        EXPECT_TRUE(set);
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        EXPECT_TRUE(instance);
        if (!set || !instance) {
            return Image(1, 1, kClear);
        }
        SetTexture(instance, "permMap", set->Texture(permutation)->TheTexture());
        SetTexture(instance, "gradMap", set->Texture(gradient)->TheTexture());
        const AutoPtr<ATarget> target =
            MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, kWidth, static_cast<int>(kBands.size()));
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }
};

/// The value of a pixel of a row of band settings: the image's rows run down, gl_FragCoord.y up.
float At(const Image& pixels, int x, std::size_t row) {
    return pixels.At(x, static_cast<int>(kBands.size() - 1 - row))[0];
}

/// The point of pixel x of the one-dimensional rows, as the shader computes it.
std::string Point1DText() {
    return "float p = x % 7 == 0 ? float(x) * 3.0 - 90.0 : float(x - 20) * 0.731 + (x > 48 ? 250.0 : 0.0);";
}

TEST_F(MultibandNoiseRows, OneDimensionalNoiseFollowsItsTables) {
    const Image pixels = Draw(Functions("Perlin_MultibandInoise"), Point1DText(),
                              "multiband_inoise(permSampler, gradSampler, p, bands, weights, frequencies)",
                              NoiseTextureSet::ETable::Permutation, NoiseTextureSet::ETable::Gradient, "1D");
    for (std::size_t row = 0; row < kBands.size(); ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const double p = Point1D(x);
            const double expected = Summed(kBands[row], [&](double f) { return Noise1D(p * f); });
            EXPECT_NEAR(At(pixels, x, row), expected, 2e-4) << "row " << row << ", p " << p;
        }
    }
    // Whole numbers give 0 with any gradients, and a row without bands 0 everywhere.
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(At(pixels, x, 0), 0.0f) << x;
        if (x % 7 == 0) {
            EXPECT_EQ(At(pixels, x, 1), 0.0f) << x;
        }
    }
}

TEST_F(MultibandNoiseRows, ThreeDimensionalNoiseIsThePublishedImprovedNoise) {
    const std::string point =
        "vec3 p = vec3(float(x - 20) * 0.437 + 0.11 * float(y), float(x % 11) * 0.913 - "
        "4.2 + 0.3 * float(y), float(x) * 0.219 + 3.05 - 0.7 * float(y));";
    const Image pixels =
        Draw(Functions("Perlin_MultibandInoise_3F"), point,
             "multiband_inoise_3f(permSampler, gradSampler, p, bands, weights, frequencies)",
             NoiseTextureSet::ETable::Permutation2D, NoiseTextureSet::ETable::Gradient3D, "2D");
    double largest = 0;
    for (std::size_t row = 0; row < kBands.size(); ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const auto p = Point3D(x, static_cast<int>(row));
            const double expected =
                Summed(kBands[row], [&](double f) { return ReferenceNoise(p[0] * f, p[1] * f, p[2] * f); });
            largest = std::max(largest, std::abs(expected));
            // The stored gradients take 0 as 127 of 255, a little below the middle.
            EXPECT_NEAR(At(pixels, x, row), expected, 2e-2)
                << "row " << row << ", p (" << p[0] << ", " << p[1] << ", " << p[2] << ")";
        }
    }
    EXPECT_GT(largest, 0.3); // the points reach values that a wrong hash would miss
}

// The Direct3D 10 texts, which fetch the texels as the GLSL texts do, give the same noise from the same
// tables. Direct3D 9's read at normalised coordinates from textures that it holds as BGRA, which this
// device does not.
TEST_F(MultibandNoiseRows, TheDirect3D10TextsGiveTheSameNoise) {
    const Image line = DrawHlsl(
        Functions("Perlin_MultibandInoise", L"HLSL", 10.0f), Point1DText(),
        "multiband_inoise(permMap, permSampler, gradMap, gradSampler, p, bands, weights, frequencies)",
        NoiseTextureSet::ETable::Permutation, NoiseTextureSet::ETable::Gradient, "1D");
    const Image volume = DrawHlsl(
        Functions("Perlin_MultibandInoise_3F", L"HLSL", 10.0f),
        "float3 p = float3(float(x - 20) * 0.437 + 0.11 * float(y), float(x % 11) * 0.913 - 4.2 + 0.3 * "
        "float(y), float(x) * 0.219 + 3.05 - 0.7 * float(y));",
        "multiband_inoise_3f(permMap, permSampler, gradMap, gradSampler, p, bands, weights, frequencies)",
        NoiseTextureSet::ETable::Permutation2D, NoiseTextureSet::ETable::Gradient3D, "2D");
    for (std::size_t row = 0; row < kBands.size(); ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const double p = Point1D(x);
            EXPECT_NEAR(At(line, x, row), Summed(kBands[row], [&](double f) { return Noise1D(p * f); }), 2e-4)
                << "row " << row << ", p " << p;
            const auto q = Point3D(x, static_cast<int>(row));
            EXPECT_NEAR(
                At(volume, x, row),
                Summed(kBands[row], [&](double f) { return ReferenceNoise(q[0] * f, q[1] * f, q[2] * f); }),
                2e-2)
                << "row " << row << ", p (" << q[0] << ", " << q[1] << ", " << q[2] << ")";
        }
    }
}

} // namespace
} // namespace Vyr::Test
