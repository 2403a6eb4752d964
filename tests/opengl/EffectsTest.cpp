/*
 * Compiles effect texts into OpenGL programs, draws with them into a 32 x 32 picture and compares
 * its pixels with an expected one. A test makes an instance from a text, sets values on it by
 * parameter name, and draws inside Render, whose result goes to a matcher. Clip space spans the
 * picture, so a clip x lands at pixel 16 * (x + 1) and a clip y at row 16 * (1 - y), with row 0 at
 * the top. Shaders often do their own comparing and put the outcome in a colour channel, so that
 * one wrong value spoils the pixel. The last test looks at error texts instead of pixels. Where
 * several draws share one picture their order matters, because what the earlier ones leave behind
 * is part of what is tested.
 */
#include "opengl/OpenGLTest.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/objects/math/Plane.h"

#include <epoxy/gl.h>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;

// Adds to the common OpenGL fixture the helpers that these tests share: a draw over the whole
// picture, a change of line ends, and a compile that has to fail.
class OpenGLEffects : public OpenGLTest {
protected:
    // Draws one default quad, which spans clip space from -1 to 1, so that a pixel left blank was
    // discarded, clipped or moved away by the effect itself.
    Image CoverWith(EffectInstance* instance) {
        return Render([&] { Draw(MakeQuad(), instance); });
    }

    /// The text with its lines ended as the fragment compiler ends them.
    static std::string WithCRLF(std::string_view text) {
        std::string ended;
        for (const char c : text) {
            // The conditional needs one common type: the literal turns into a std::string because
            // its other arm is one. A text of n lines grows by n characters.
            ended += c == '\n' ? "\r\n" : std::string(1, c);
        }
        return ended;
    }

    /// What the device says about a text that it must refuse.
    std::string Refusal(std::string_view text) {
        // The length goes along with the pointer because a string_view need not end in a zero.
        const AutoPtr<AFXEffect> effect = mDevice->NewFXEffect(text.data(), std::ssize(text), nullptr, 0);
        EXPECT_FALSE(effect);
        Messages();
        // A std::string must not be built from a null pointer, so a device without an error text
        // gives an empty string, and the caller's matcher then reports the failure.
        return mDevice->ErrorString() ? mDevice->ErrorString() : "";
    }
};

// As the fragment compiler writes it, down to the attribute U0 beside the pixel function U0.
constexpr std::string_view kGenerated = R"(//
// Compiled Fragment: M
//
attribute vertexInS
{
    // vertexInS
vec3 Pm : POSITION;
vec2 U0 : TEXCOORD0;
}
//  Declarations
attribute vertOutS
{
vec3 U0 : TEXCOORD0;
}
//  Globals
uniform float DepthPriority : DepthPriority;
uniform mat4 WorldViewProj : worldviewprojection;
attribute fragInS
{
vec3 U0 : TEXCOORD0;
}
attribute fragOutS
{
    vec4 ColorOut;
}
uniform texture2D texture2_map;
uniform sampler2D texture2_samp= sampler_state
{
    Texture = <texture2_map>;
};
GLSLShader M_VS
{
vec3 iU0(in vec2 uv) { return vec3(uv, 0.0); }
highp vec4 iPcPriority(vec3 pm, float depthPriority, highp mat4 worldViewProjectionC)
{ vec4 P = worldViewProjectionC * vec4(pm, 1.0); P.z -= P.w * 2.0 * depthPriority; return P; }
void main()
 {
        VS_OUT.U0 = iU0( U0 );
      gl_Position = iPcPriority ( Pm, DepthPriority, WorldViewProj );
 }
}
GLSLShader M
{
vec3 U0(in vec3 uv) { return uv; }
vec4 texture2(sampler2D s, vec3 uv) { return texture2D(s, uv.xy); }
void main()
{
    vec3 v_U09 = U0( PIX_IN.U0 );
    vec4 v_texture27 = texture2( texture2_samp, v_U09 );
ColorOut = v_texture27;
}
}
/////////////////////// Techniques ///////
technique Main
{
    pass P0
    {
        VertexShader ( in vertexInS , out vertOutS VS_OUT ) = M_VS;
        PixelShader ( in fragInS PIX_IN , out fragOutS ) = M;
    }
}
)";

// The generated text uses U0 for a vertex attribute, for a member of two attribute blocks and for
// a function of the pixel shader, so the translation to GLSL has to keep these apart. Both kinds
// of line end must give the same picture.
TEST_F(OpenGLEffects, GeneratedTextDraws) {
    for (const std::string& text : {std::string(kGenerated), WithCRLF(kGenerated)}) {
        const auto instance = MakeInstance(text);
        // One texel wide and two high, red above blue. With point sampling the quad shows two
        // plain bands with no blend between them.
        SetTexture(instance, "texture2_map", MakeTexture(Image(1, 2, {kRed, kBlue})));
        SetSampler(instance, "texture2_samp", "PointClamp");
        // Elements 12 and 13 hold the translation. The matrix halves the quad and moves it by 0.5,
        // so -1 goes to 0 and 1 stays 1: columns 16 to 32 and rows 0 to 16, of which the upper
        // eight rows are red and the lower eight blue.
        const mat4<float> toTopRight(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
        EXPECT_THAT(Render([&] { Draw(MakeQuad(), instance, toTopRight); }),
                    SamePixels(Blank().Fill(16, 0, 32, 8, kRed).Fill(16, 8, 32, 16, kBlue)));
    }
}

// Covers spellings that plain GLSL would refuse or confuse: uniforms named like built-in functions
// or reserved words, brace initialisers, int2, lerp, atan2, clip, a bool set from 1, and an own
// saturate(float) beside the built-in one for vectors.
TEST_F(OpenGLEffects, TheGeneratorsSpellingsCompile) {
    const auto instance = MakeInstance(PixelEffect(R"(
        #extension GL_ARB_shader_draw_parameters : true
        uniform vec3 reflect = {0, 1, 0};
        uniform float input=0.25;
        uniform int2 sample = {1, 3};
        float saturate(float x) { return 0.125; }
        vec4 Shade(vec2 uv) {
            bool on=1;
            clip(vec3(0, 1, uv.x - 0.5));
            vec3 bounced = reflect(vec3(1, -1, 0), reflect);
            return vec4(lerp(vec3(0), saturate(bounced * 3), input).xy, atan2(0.0, 1.0) + saturate(7.0),
                        on ? sample.x / float(sample.y + 1) : 0);
        })",
                                                   "Shade(uv)"));
    // clip drops the left half, where uv.x - 0.5 is negative. reflect gives (1, 1, 0), which times
    // 3 saturates to (1, 1, 0), and lerp by 0.25 makes 0.25 of red and green. Blue is atan2's 0
    // plus 0.125 from the text's own saturate, and alpha is 1 / (3 + 1) = 0.25.
    EXPECT_THAT(CoverWith(instance), SamePixels(Blank().Fill(16, 0, 32, 32, {0.25f, 0.25f, 0.125f, 0.25f})));
}

// Each channel is the outcome of one comparison, 1 or 0, so a white picture proves them all at
// once, and the channel that is 0 tells which group of values went wrong.
TEST_F(OpenGLEffects, ValuesOfEveryTypeArrive) {
    const auto instance =
        MakeInstance(PixelEffect(R"(
        uniform bool B; uniform int I; uniform uint U; uniform ivec3 I3; uniform float F[3]; uniform vec3 V[2];
        uniform mat4 M; uniform mat3 Small = mat3(1, 2, 3, 4, 5, 6, 7, 8, 9); uniform vec2 Kept : Any = vec2(3, 4);
        uniform float Unused = 5;)",
                                 R"(vec4(B && I == -7 && U == 4000000000u && I3 == ivec3(1, 2, 3),
             F[2] == 6 && V[1] == vec3(4, 5, 6), M * vec4(0, 0, 0, 1) == vec4(13, 14, 15, 16),
             Small * vec3(0, 1, 0) == vec3(4, 5, 6) && Kept == vec2(3, 4)))"));
    Set(instance, "B", true);
    Set(instance, "I", -7);
    // Above the largest signed 32-bit value, 2147483647, so it arrives whole only if it is handled
    // as unsigned throughout.
    Set(instance, "U", 4'000'000'000u);
    Set(instance, "I3", vec3<int>(1, 2, 3));
    // The elements are given column by column. The shader multiplies by (0, 0, 0, 1), which picks
    // the fourth column, 13 to 16; a transposed upload would give 4, 8, 12, 16.
    Set(instance, "M", mat4<float>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    const float floats[] = {2, 4, 6};
    const vec3<float> vectors[] = {{1, 2, 3}, {4, 5, 6}};
    // Arrays go by parameter index with a count of elements, not of bytes or floats: three floats
    // here, two vectors of three floats below. The shader reads the last element of each, which a
    // short upload would miss.
    instance->Values().Array(IndexOf(instance, "F"), floats, 3);
    instance->Values().Array(IndexOf(instance, "V"), vectors, 2);
    EXPECT_THAT(CoverWith(instance), AllPixels(kWhite));
    // The shader does not read Unused, so a GLSL compiler may drop it from the program. Its
    // parameter must exist all the same and hold the initial value from the text.
    EXPECT_EQ(instance->Values().AsFloat(IndexOf(instance, "Unused")), 5);
}

// The memory given for a structure is laid out in rows of 16 bytes, and a member that does not fit
// what is left of a row starts the next one. The C++ record has to spell out that padding by hand.
TEST_F(OpenGLEffects, StructureArraysArePackedInRows) {
    // The offsets are kind 0, direction 16, power 28, range 32, color 48 and transform 64. After
    // range 8 bytes of its row are left, too few for the 12 of color, hence the two floats of
    // padding. Members match the shader's by place: color here is filter there.
    struct Record {
        vec4<int> kind;
        vec3<float> direction;
        float power;
        vec2<float> range;
        float padding[2];
        vec3<float> color; // does not fit the rest of the row before
        float padding2;
        mat4<float> transform;
    };
    // Four rows of 16 bytes and a matrix of 64. A change to the record that breaks the row layout
    // is likely to stop the build here instead of showing up as odd pixels.
    static_assert(sizeof(Record) == 128);
    Record records[2] = {};
    records[1] = {{1, 2, 3, 4}, {5, 6, 7}, 8, {9, 10}, {}, {11, 12, 13}, 0, {}};
    // Element 12 begins the fourth column, which the shader reads as transform[3].x.
    records[1].transform.m[12] = 14;

    // Record 0 holds none of the values looked for, so its check gives 0 and the difference is
    // white only if record 1 has them and record 0 does not. Sending the same record twice would
    // give black.
    const auto instance = MakeInstance(PixelEffect(R"(
        struct Light { int4 kind; vec3 direction; float power; vec2 range; vec3 filter; mat4 transform; };
        uniform Light Lights[2];
        vec4 Check(Light l) {
            return vec4(l.kind.w == 4, l.direction.z == 7 && l.power == 8, l.range.y == 10 && l.filter.x == 11,
                        l.transform[3].x == 14);
        })",
                                                   "Check(Lights[1]) - Check(Lights[0])"));
    const AutoPtr<AStructWrapper> wrapper = new StructWrapper<Record>(records, false, 2);
    instance->Values().AsStruct(IndexOf(instance, "Lights"), wrapper);
    EXPECT_THAT(CoverWith(instance), AllPixels(kWhite));
}

// Texture and sampler state belong to an instance, not to whatever was bound last. The draws
// alternate so that each one follows a draw with other bindings.
TEST_F(OpenGLEffects, TwoEffectsDrawnInTurnKeepTheirOwnTextures) {
    const auto first = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv)"));
    // The shift by 1 puts the coordinates outside the texture, where wrapping brings back green
    // and a border sampler left over from the first effect would not.
    const auto second = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv + 1)"));
    // This instance is never given a texture. Its column has to come out black, not in the colour
    // of the texture that the draw before it used.
    const auto without = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv * 2)"));
    SetTexture(first, "Map", MakeTexture(Image(1, 1, kRed)));
    SetSampler(first, "State", "PointBorder");
    SetTexture(second, "Map", MakeTexture(Image(1, 1, kGreen)));
    SetSampler(second, "State", "PointWrap");
    const Image picture = Render([&] {
        for (int column = 0; EffectInstance* const instance : {first, second, first, without}) {
            // Column c spans clip x from -1 + 0.5c to -0.5 + 0.5c, which is pixels 8c to 8c + 8.
            Draw(MakeQuad(-1 + 0.5f * column, -1, -0.5f + 0.5f * column, 1), instance);
            ++column;
        }
    });
    EXPECT_THAT(picture,
                SamePixels(Image(32, 32, kRed).Fill(8, 0, 16, 32, kGreen).Fill(24, 0, 32, 32, kBlack)));
}

// Both passes run in one draw and have programs of their own, so a single Set has to reach each of
// them, and later the program of the second technique too.
TEST_F(OpenGLEffects, EveryPassOfTheChosenTechniqueGetsTheValues) {
    const auto instance = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        uniform vec4 Tint;
        GLSLShader Left { void main() { gl_Position = vec4(position.x * 0.5 - 0.5, position.yz, 1); } }
        GLSLShader Right { void main() { gl_Position = vec4(position.x * 0.5 + 0.5, position.yz, 1); } }
        GLSLShader Plain { void main() { ColorOut = Tint; } }
        GLSLShader Swapped { void main() { ColorOut = Tint.grba; } }
        technique Main {
            pass p0 { VertexShader (in vertexInS, out none) = Left; PixelShader (in none, out fragOutS) = Plain; }
            pass p1 { VertexShader (in vertexInS, out none) = Right; PixelShader (in none, out fragOutS) = Swapped; }
        }
        technique Other {
            pass P0 { VertexShader (in vertexInS, out none) = Right; PixelShader (in none, out fragOutS) = Plain; }
        })");
    Set(instance, "Tint", kRed);
    // Pass p0 squeezes the quad into the left half and shows the tint as it is. Pass p1 takes the
    // right half and swizzles red (1, 0, 0, 1) by grba into green (0, 1, 0, 1).
    EXPECT_THAT(CoverWith(instance), SamePixels(Image(32, 32, kRed).Fill(16, 0, 32, 32, kGreen)));
    // The technique is chosen by index on the effect, not on the instance. Number 1 has a single
    // pass, on the right half, so the left half stays blank, and the tint is not set again.
    InterfaceCast<AFXEffect>(instance->Effect())->SetTechnique(1);
    EXPECT_THAT(CoverWith(instance), SamePixels(Blank().Fill(16, 0, 32, 32, kRed)));
}

// A declaration whose semantic names no group the effect knows gets no parameter. The parameters declared
// after it, of the instance and of the system, still carry their own values to the program.
TEST_F(OpenGLEffects, ParametersAfterOneLeftOutKeepTheirOwnValues) {
    Sys::ShaderParameters().Add({Intern(L"UnknownGroup"), nullptr, EParameterActivationGroup{9}});
    // LeftOut keeps the 0.5 of its initialiser in the program, so the factor is 0.5 * 2 = 1 and
    // the tint comes through unscaled. A tint sent to the wrong place would change the colour.
    const auto instance =
        MakeInstance(PixelEffect("uniform float LeftOut : UnknownGroup = 0.5; uniform vec4 Tint;",
                                 "vec4(Tint.rgb * (LeftOut * 2.0), 1)"));
    EXPECT_THAT(Messages(), testing::ElementsAre("Unrecognized shader parameter group."));
    Set(instance, "Tint", kRed);
    // Half a quad, from -1 to 0, shows that the position is right as well as the colour: columns 0
    // to 16.
    EXPECT_THAT(Render([&] { Draw(MakeQuad(-1, -1, 0, 1), instance); }),
                SamePixels(Blank().Fill(0, 0, 16, 32, kRed)));
}

// A program is sent only the values that changed since it last drew. Here one technique's program sits out
// while more values change than the store keeps a record of, and a tint that changed among them must still
// reach it; so must one that changed at the draw before.
TEST_F(OpenGLEffects, AProgramGetsEveryValueThatChangedWhileItDidNotDraw) {
    const auto instance = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        uniform mat4 ToClip : WorldViewProjection;
        uniform vec4 Tint;
        GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); } }
        GLSLShader Plain { void main() { ColorOut = Tint; } }
        GLSLShader Black { void main() { ColorOut = vec4(0, 0, 0, 1); } }
        technique Sitting { pass P0 {
            VertexShader (in vertexInS, out none) = VS; PixelShader (in none, out fragOutS) = Black; } }
        technique Tinted { pass P0 {
            VertexShader (in vertexInS, out none) = VS; PixelShader (in none, out fragOutS) = Plain; } })");
    auto& effect = *InterfaceCast<AFXEffect>(instance->Effect());
    const auto column = [&](int i) { return MakeQuad(-1 + 0.5f * i, -1, -0.5f + 0.5f * i, 1); };
    const Image picture = Render([&] {
        effect.SetTechnique(1);
        Set(instance, "Tint", kRed);
        Draw(column(0), instance);
        effect.SetTechnique(0);
        // The program in use from here on does not read Tint, so nothing sends green to the Tinted
        // program at this point.
        Set(instance, "Tint", kGreen);
        // Each draw of its own place changes the matrix.
        for (int i = 0; i < 40; ++i) {
            // The first of these has no shift and blackens the whole column. The later ones move
            // the quad up by at most 0.39 and can only paint black over black.
            Draw(column(3), instance, Translation({0, 0.01f * static_cast<float>(i), 0, 0}));
        }
        effect.SetTechnique(1);
        // Tint is not set again before this draw. If the program relied on a record that no longer
        // goes back far enough, this column would be red like the first.
        Draw(column(1), instance);
        // The short case: one change since the program's last draw, still on record. Blue must
        // replace the green that was sent just before.
        Set(instance, "Tint", kBlue);
        Draw(column(2), instance);
    });
    EXPECT_THAT(picture, SamePixels(Image(32, 32, kRed)
                                        .Fill(8, 0, 16, 32, kGreen)
                                        .Fill(16, 0, 24, 32, kBlue)
                                        .Fill(24, 0, 32, 32, kBlack)));
}

// The oldest change that the store still names is the one just after the program's last draw: a tint changed
// then, followed by as many other changes as the record holds or one more, must reach the program.
TEST_F(OpenGLEffects, AProgramGetsAChangeAtTheEdgeOfTheStoresRecord) {
    // 32 other changes just fill the record and 33 go one past it, so the two runs fall on either
    // side of the limit.
    for (const int changes : {32, 33}) {
        // Counting has to depend on Step, as a uniform without effect on the output may be dropped
        // by the GLSL compiler. Step is never negative here, so alpha stays 1 and the column is
        // plain black.
        const auto instance = MakeInstance(R"(
            attribute vertexInS { vec3 position : POSITION; }
            attribute fragOutS { vec4 ColorOut; }
            uniform mat4 ToClip : WorldViewProjection;
            uniform vec4 Tint;
            uniform float Step;
            GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1); } }
            GLSLShader Plain { void main() { ColorOut = Tint; } }
            GLSLShader Counting { void main() { ColorOut = vec4(0, 0, 0, Step >= 0.0 ? 1.0 : 0.5); } }
            technique Sitting { pass P0 {
                VertexShader (in vertexInS, out none) = VS; PixelShader (in none, out fragOutS) = Counting; } }
            technique Tinted { pass P0 {
                VertexShader (in vertexInS, out none) = VS; PixelShader (in none, out fragOutS) = Plain; } })");
        auto& effect = *InterfaceCast<AFXEffect>(instance->Effect());
        const auto column = [&](int i) { return MakeQuad(-1 + 0.5f * i, -1, -0.5f + 0.5f * i, 1); };
        const Image picture = Render([&] {
            effect.SetTechnique(1);
            Set(instance, "Tint", kRed);
            Draw(column(0), instance);
            effect.SetTechnique(0);
            Set(instance, "Tint", kGreen);
            // One change at each draw: the tint first, then the step.
            for (int step = 0; step < changes; ++step) {
                // A new value for each draw makes each step a change of its own; setting several
                // values before one draw would not be the same test.
                Set(instance, "Step", static_cast<float>(step));
                Draw(column(3), instance);
            }
            effect.SetTechnique(1);
            Draw(column(1), instance);
        });
        // A lost change would leave column 1 red instead of green. Column 2, pixels 16 to 24, is
        // not drawn and stays blank.
        EXPECT_THAT(
            picture,
            SamePixels(
                Blank().Fill(0, 0, 8, 32, kRed).Fill(8, 0, 16, 32, kGreen).Fill(24, 0, 32, 32, kBlack)))
            << changes << " changes";
    }
}

// Four draws in a row whose worlds differ in one element only, each in a column of its own: wherever the
// element lies among the sixteen, every draw's program sees its own world, whole, in its top left 3 x 3, and
// as much as a vector declared for it holds.
TEST_F(OpenGLEffects, AWorldThatChangesInOneElementReachesTheProgram) {
    // The pixel shader rebuilds the world it should have got from K and its own column on the
    // screen, then compares exactly. For K = 6 in the third column it adds 2 to expected[1][2], so
    // 7 becomes 9. The vertex shader ignores World, so the quads stay in place whatever the matrix
    // holds.
    const auto instance = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        uniform mat4 World : world;
        uniform mat3 Corner : world;
        uniform vec4 FirstRow : world;
        uniform int K;
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); } }
        GLSLShader PS { void main() {
            mat4 expected = mat4(1.5, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.25);
            expected[K / 4][K % 4] += floor(gl_FragCoord.x / 8.0);
            const bool seen = World == expected && Corner == mat3(expected) && FirstRow == expected[0];
            ColorOut = seen ? vec4(1) : vec4(1, 0, 0, 1);
        } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS; PixelShader (in none, out fragOutS) = PS; } })");
    // All sixteen values differ, so an element that lands in the wrong place is noticed, and they
    // are exact in binary, so the shader can compare with ==.
    const mat4<float> base(1.5f, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.25f);
    for (int element = 0; element < 16; ++element) {
        Set(instance, "K", element);
        const Image picture = Render([&] {
            for (int i = 0; i < 4; ++i) {
                // Starts from the base again for each draw, so one draw's world differs from the
                // last in this one element.
                mat4<float> world = base;
                world[element] += static_cast<float>(i);
                Draw(MakeQuad(-1 + 0.5f * i, -1, -0.5f + 0.5f * i, 1), instance, world);
            }
        });
        EXPECT_THAT(picture, AllPixels(kWhite)) << "element " << element;
    }
}

// A value that changes between two draws of one program reaches it at the second, whether the program has it
// as one whole matrix, an array of them, a smaller or a narrower matrix, the several members of a structure,
// a whole matrix followed by another member, or the one member sent of a structure that does not start with
// it (the device sends no doubles).
TEST_F(OpenGLEffects, EveryKindOfValueThatChangesBetweenDrawsReachesTheProgram) {
    // The float at the end fills the row of 16 bytes: 8 for first, 4 for second, 4 unused.
    struct Pair {
        vec2<float> first;
        float second;
        float padding;
    };
    struct Placed {
        mat4<float> matrix;
        float number;
        float padding[3];
    };
    // The unread vector stands where the shader's structure has a double. A double fills 8 bytes
    // of its row and the matrix starts on the next, so in both layouts the matrix begins at byte
    // 16.
    struct Later {
        vec4<float> unread;
        mat4<float> matrix;
    };
    // k is 1 in the left half and 2 in the right, and each drawn half must see its own k in all
    // the values. A value that stayed at the first draw's would turn a channel to 0 on the right.
    const auto instance = MakeInstance(PixelEffect(R"(
        struct Pair { vec2 first; float second; };
        struct Placed { mat4 matrix; float number; };
        struct Later { double unread; mat4 matrix; };
        uniform mat4 M; uniform mat4 Ms[2]; uniform mat3 Small; uniform mat4x3 Narrow;
        uniform Pair P; uniform Placed Q; uniform Later L;
        vec4 Seen(float k) {
            return vec4(M[3].x == k, Ms[0][3].x == k && Ms[1][3].y == k, Small[2].x == k && Narrow[3].x == k,
                        P.first.y == k && P.second == k && Q.matrix[3].x == k && Q.number == k &&
                            L.matrix[3].x == k);
        })",
                                                   "Seen(floor(gl_FragCoord.x / 16.0) + 1.0)"));
    Pair pairs[2] = {{{0, 1}, 1, 0}, {{0, 2}, 2, 0}};
    Placed placed[2] = {{Translation({1, 0, 0, 0}), 1, {}}, {Translation({2, 0, 0, 0}), 2, {}}};
    Later later[2] = {{{}, Translation({1, 0, 0, 0})}, {{}, Translation({2, 0, 0, 0})}};
    const Image picture = Render([&] {
        for (int i = 0; i < 2; ++i) {
            const float k = static_cast<float>(i + 1);
            // The shift lies in x for the first matrix and in y for the second, so an array whose
            // elements are swapped or repeated fails.
            mat4<float> matrices[2] = {Translation({k, 0, 0, 0}), Translation({0, k, 0, 0})};
            mat4<float> small;
            // The source is a 4 x 4 matrix also for a mat3. Element 8 is column 2, row 0, which
            // becomes Small[2].x when the top left 3 x 3 is taken.
            small[8] = k;
            Set(instance, "M", matrices[0]);
            instance->Values().Array(IndexOf(instance, "Ms"), matrices, 2);
            Set(instance, "Small", small);
            Set(instance, "Narrow", matrices[0]);
            // The structures lie outside the loop and the wrappers inside it, so both are alive
            // when the draw below reads the values.
            const AutoPtr<AStructWrapper> pair = new StructWrapper<Pair>(&pairs[i]);
            instance->Values().AsStruct(IndexOf(instance, "P"), pair);
            const AutoPtr<AStructWrapper> q = new StructWrapper<Placed>(&placed[i]);
            instance->Values().AsStruct(IndexOf(instance, "Q"), q);
            const AutoPtr<AStructWrapper> l = new StructWrapper<Later>(&later[i]);
            instance->Values().AsStruct(IndexOf(instance, "L"), l);
            Draw(MakeQuad(-1 + i, -1, i, 1), instance);
        }
    });
    EXPECT_THAT(picture, AllPixels(kWhite));
}

// The outputs of one stage meet the inputs of the next by name: color and size come in another
// order and with other semantics in geometryInS, and unread has no partner there. GS also calls
// Corner, which is defined in the geometry section of another shader block.
TEST_F(OpenGLEffects, AGeometryStageGrowsPointsIntoSquares) {
    const auto instance = MakeInstance(WithCRLF(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute vertOutS { vec4 color : TEXCOORD0; int unread : TEXCOORD1; float size : TEXCOORD2; }
        attribute geometryInS { float size : TEXCOORD0; vec4 color : TEXCOORD1; }
        attribute fragInS { vec4 color : TEXCOORD0; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader Helpers {
        #geometryshader
            layout(points) in;
            layout(triangle_strip, max_vertices = 4) out;
            void Corner(float x, float y) {
                gl_Position = gl_in[0].gl_Position + vec4(x, y, 0, 0) * GEO_IN[0].size;
                GEO_OUT.color = GEO_IN[0].color;
                EmitVertex();
            }
        #endshader
        }
        GLSLShader VS { void main() {
            gl_Position = vec4(position, 1); VS_OUT.color = vec4(0, 1, 0, 1); VS_OUT.size = 0.25;
        } }
        GLSLShader GS { void main() { Corner(-1, -1); Corner(-1, 1); Corner(1, -1); Corner(1, 1); } }
        GLSLShader PS { void main() { ColorOut = PIX_IN.color; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;
            GeometryShader (in geometryInS GEO_IN, out fragInS GEO_OUT) = GS;
            PixelShader (in fragInS PIX_IN, out fragOutS) = PS;
        } })"));
    const auto point = MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, {0.5f, 0.5f, 0});
    // The point at (0.5, 0.5) grows by 0.25 each way, to 0.25 up to 0.75, which is columns 20 to
    // 28 and rows 4 to 12.
    EXPECT_THAT(Render([&] { Draw(point, instance); }), SamePixels(Blank().Fill(20, 4, 28, 12, kGreen)));
}

// Builds an effect that hands its control points through unchanged and splits each patch at level
// 32. The position is a GLSL expression for a vec3 that may use t, the tessellation coordinate,
// and DS_IN. The parameters are a whole tesparams line, or empty to leave the domain at its
// default.
std::string TessellatedEffect(int patchSize, std::string_view parameters, std::string_view position) {
    return R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute point { vec3 p; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { VS_OUT.p = position; } }
        patchsize )" +
           std::to_string(patchSize) + R"(
        GLSLShader HS { void main() {
            HS_OUT[gl_InvocationID].p = HS_IN[gl_InvocationID].p;
            gl_TessLevelOuter = float[](32, 32, 32, 32);
            gl_TessLevelInner = float[](32, 32);
        } })" +
           std::string(parameters) + R"(
        GLSLShader DS { void main() { vec3 t = gl_TessCoord; gl_Position = vec4()" +
           std::string(position) + R"(, 1); } }
        GLSLShader PS { void main() { ColorOut = vec4(1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out point VS_OUT) = VS;
            TessControlShader (in point HS_IN, out point HS_OUT) = HS;
            TessEvaluationShader (in point DS_IN, out none) = DS;
            PixelShader (in none, out fragOutS) = PS;
        } })";
}

// With no tesparams line the domain is quads: t.x serves as radius and t.y as angle, so the square
// patch closes into a disc.
TEST_F(OpenGLEffects, QuadPatchesAreTessellated) {
    // One control point, the centre, becomes a disc.
    const auto disc = MakeInstance(TessellatedEffect(
        1, "", "DS_IN[0].p + 0.75 * t.x * vec3(cos(t.y * 6.2831853), -sin(t.y * 6.2831853), 0)"));
    const auto centre = MakeMesh(PatchList(1), EVertexFormat::Position, {0, 0, 0});
    // The radius 0.75 is 12 pixels, and the middle of the picture lies between pixels 15 and 16,
    // hence 15.5.
    const Image expected(
        32, 32, [](int x, int y) { return std::hypot(x - 15.5f, y - 15.5f) < 12 ? kWhite : kClear; });
    // The rim is a polygon of 32 sides, which runs up to about 0.06 pixels inside the circle, so a
    // few pixels on the edge may fall either way.
    EXPECT_THAT(Render([&] { Draw(centre, disc); }), SamePixels(expected, kOneStep, /*mayDiffer=*/8));
}

TEST_F(OpenGLEffects, ATriangleListIsDrawnAsPatchesWithItsWindingKept) {
    const auto shrunk =
        MakeInstance(TessellatedEffect(3, "tesparams (triangles, equal_spacing, ccw);",
                                       "0.5 * (t.x * DS_IN[0].p + t.y * DS_IN[1].p + t.z * DS_IN[2].p)"));
    // The three barycentric weights add up to 1, so each triangle is halved towards the origin.
    // The quad shrinks to -0.5 up to 0.5, pixels 8 to 24, and a missing triangle would leave half
    // of it blank.
    EXPECT_THAT(CoverWith(shrunk), SamePixels(Blank().Fill(8, 8, 24, 24, kWhite)));
}

TEST_F(OpenGLEffects, AnIsolineDomainDrawsRowsOfLines) {
    // 32 lines at v = 0, 1/32, ..., 31/32, spread over every other row of pixels.
    const auto lines = MakeInstance(
        TessellatedEffect(1, "tesparams (isolines, equal_spacing, cw);",
                          "DS_IN[0].p + vec3(2.2 * t.x - 1.1, 4.0 * t.y - 1.0 + 1.0 / 32.0, 0)"));
    const auto origin = MakeMesh(PatchList(1), EVertexFormat::Position, {0, 0, 0});
    // A pixel is 1/16 high and the lines are 1/8 apart, starting in the middle of the bottom row:
    // rows 31, 29 and on up to 1. The upper 16 of the 32 lines lie above the picture. In x they
    // run from -1.1 to 1.1, so their ends do not fall on the edge pixels.
    const Image expected(32, 32, [](int, int y) { return y % 2 == 1 ? kWhite : kClear; });
    EXPECT_THAT(Render([&] { Draw(origin, lines); }), SamePixels(expected));
}

TEST_F(OpenGLEffects, ClipDistancesCutOnlyTheEffectThatWritesThem) {
    // The 32 numbers in a single flat list fill eight vec4 values. The first plane gives x as the
    // distance, the last gives y, and the six between give w, which is 1 and cuts nothing.
    const auto clipped = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        uniform int Count;
        uniform vec4 Planes[8] = { 1, 0, 0, 0,  0, 0, 0, 1,  0, 0, 0, 1,  0, 0, 0, 1,
                                   0, 0, 0, 1,  0, 0, 0, 1,  0, 0, 0, 1,  0, 1, 0, 0 };
        GLSLShader VS {
            out float gl_ClipDistance[8];
            void main() {
                gl_Position = vec4(position, 1);
                for (int i = 0; i < Count; ++i) gl_ClipDistance[i] = dot(gl_Position, Planes[i]);
            }
        }
        GLSLShader PS { void main() { ColorOut = vec4(1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    // No plane leaves the quad whole, one keeps x >= 0, columns 16 to 32, and all eight also keep
    // y >= 0, rows 0 to 16. The last case fails if the eighth distance is not in effect.
    for (const auto& [count, left, bottom] : {std::tuple(0, 0, 32), {1, 16, 32}, {8, 16, 16}}) {
        Set(clipped, "Count", count);
        EXPECT_THAT(CoverWith(clipped), SamePixels(Blank().Fill(left, 0, 32, bottom, kWhite))) << count;
        // A driver may also cut by distances that are not enabled: the context must have turned them on.
        EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0) && glIsEnabled(GL_CLIP_DISTANCE7)) << count;
    }
    // An effect that writes no distances follows one that does, in the same context, and has to
    // find clipping switched off again.
    EXPECT_THAT(Render([&] { Cover(kRed); }), AllPixels(kRed));
    // A driver may cut nothing by a distance that the program does not write: ask the context itself.
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));
}

// The planes and their count are not set on the instance; they come from the context through the
// semantics. Unlike the test before, the shader writes gl_ClipDistance without declaring it.
TEST_F(OpenGLEffects, TheContextsClipPlanesReachTheShader) {
    const auto clipped = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        uniform vec4 Planes[8] : ClippingPlanes;
        uniform int Count : ClippingPlaneCount;
        GLSLShader VS { void main() {
            gl_Position = vec4(position, 1);
            for (int i = 0; i < Count; ++i) gl_ClipDistance[i] = dot(gl_Position, Planes[i]);
        } }
        GLSLShader PS { void main() { ColorOut = vec4(1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    const AutoPtr<XPlaneSet<float>> planes = new XPlaneSet<float>;
    planes->Add({1, 0, 0, 0.5f});
    planes->Add({0, -1, 0, 0});
    mContext->ClippingPlanes(planes);
    // The first plane keeps x + 0.5 >= 0, so columns from 8 on, and the second keeps -y >= 0, the
    // lower half, rows 16 to 32.
    EXPECT_THAT(CoverWith(clipped), SamePixels(Blank().Fill(8, 16, 32, 32, kWhite)));
}

TEST_F(OpenGLEffects, TheDriversLogHasTheLinesOfTheEffectText) {
    EXPECT_THAT(Refusal("#define BAD(x) \\\n undeclared + x\n"
                        "attribute fragOutS { vec4 ColorOut; }\n"
                        "GLSLShader VS { void main() { gl_Position = vec4(0); } }\n"
                        "#if 0\n\n\n\n\n\n#endif\n"
                        "GLSLShader PS { void main() {\n"
                        "    /* line 13\n */\n"
                        "    ColorOut = vec4(BAD(1)); } }\n"
                        "technique T { pass P { VertexShader (in a, out b) = VS;\n"
                        "    PixelShader (in b, out fragOutS) = PS; } }"),
                AllOf(HasSubstr("pixel shader"), HasSubstr("undeclared"), ContainsRegex("0[:(]15[(:)]")));
    EXPECT_THAT(Refusal("\nuniform vec4 a\nGLSLShader S {}"), HasSubstr("line 3"));
    // A pass without any shaders is refused too, with a message that speaks of HLSL.
    EXPECT_THAT(Refusal("technique T { pass P {} }"), HasSubstr("HLSL"));
}

} // namespace
} // namespace Vyr::Test
