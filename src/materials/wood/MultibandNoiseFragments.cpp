// Band-limited improved noise for the wood graphs: up to four bands of quintic-fade gradient noise, each of
// its own frequency and weight, read from the permutation and gradient textures of `NoiseTextureSet`.
//
// Direct3D 10 and GLSL fetch texels by index. Direct3D 9 samples at normalised coordinates with point
// filtering and wrapping, and its four-channel textures hold BGRA, so its three-dimensional text reads the
// gradient channels backwards and exchanges the first and third corner hashes.
//
// The gradients of the three-dimensional noise are stored unsigned (0 is -1, 1 is 1): the interpolated dot
// products are doubled and the interpolated offset sums, fade - f per axis, are added back.

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "shaders/MultibandNoiseText.h"
#include "vyr/materials/WoodFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

// The type deduces to std::initializer_list<EForm>. Because it is a namespace-scope constant, the
// array behind it lasts for the whole program, and both fragments below pass the same list to
// Forms.
constexpr auto kDirect3D10First = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};

// The names of these three inputs are written into the signatures and the band line below, so
// renaming one means changing the shader texts too. They carry no "_3f" because both fragments
// share them; the textures, samplers and position of the 3-D fragment do carry it.
constexpr Param kBands = In("inoise_bands", EType::Int).Default(0);
// A band whose weight is 0 adds nothing to the sum, so the default weights give silence until they
// are set.
constexpr Param kWeights = In("inoise_weights", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f);
// A frequency of 0 moves the whole surface to the lattice point at the origin. There f and fade
// are 0, so the noise is 0 whatever gradient is fetched.
constexpr Param kFrequencies = In("inoise_frequencies", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f);

// The noise of one band and the signature of the sum, for each form of each dimension. The sum itself is
// shaders/MultibandNoise.fxh.
constexpr std::string_view kBand1DHLSL10 = R"(
float inoise(Texture1D permTex, SamplerState permSampler, Texture1D gradTex, SamplerState gradSampler,
             float p) {
    int i = int(fmod(floor(p), 256.0));
    int h0 = int(permTex.Load(int2(i & 255, 0)).r * 255.0);
    int h1 = int(permTex.Load(int2((i + 1) & 255, 0)).r * 255.0);
    float g0 = gradTex.Load(int2(h0 & 255, 0)).r;
    float g1 = gradTex.Load(int2(h1 & 255, 0)).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return lerp(g0 * f, g1 * (f - 1.0), fade);
}
)";
// Only the signature and its opening brace: the body and the closing brace come from
// kMultibandNoiseText. The function name must stay equal to the one given to Function() below.
constexpr std::string_view kSum1DHLSL10 = R"(
float multiband_inoise(Texture1D inoise_perm_texture, SamplerState inoise_perm_texture_sampler,
                       Texture1D inoise_grad_texture, SamplerState inoise_grad_texture_sampler, float inoise_p,
                       int inoise_bands, float4 inoise_weights, float4 inoise_frequencies) {
)";

// fmod keeps the sign of its operand, so 256 is added before the division: p = -3.25 gives floor
// -4, then 252 / 256, which is texel 252. The fetched hash serves directly as the next coordinate:
// 100 is stored as 100 / 255, which falls at 100.4 texels, inside texel 100. The step of 1 / 256
// reaches the right-hand lattice point, and wrapping carries it from texel 255 to texel 0.
constexpr std::string_view kBand1DHLSL9 = R"(
float inoise(Texture1D permTex, sampler1D permSampler, Texture1D gradTex, sampler1D gradSampler, float p) {
    float c = (fmod(floor(p), 256.0) + 256.0) / 256.0;
    float g0 = tex1D(gradSampler, tex1D(permSampler, c).r).r;
    float g1 = tex1D(gradSampler, tex1D(permSampler, c + 1.0 / 256.0).r).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return lerp(g0 * f, g1 * (f - 1.0), fade);
}
)";
// Same parameter names and order as the Direct3D 10 signature with sampler1D in place of
// SamplerState, so kAddBandHLSL fits both.
constexpr std::string_view kSum1DHLSL9 = R"(
float multiband_inoise(Texture1D inoise_perm_texture, sampler1D inoise_perm_texture_sampler,
                       Texture1D inoise_grad_texture, sampler1D inoise_grad_texture_sampler, float inoise_p,
                       int inoise_bands, float4 inoise_weights, float4 inoise_frequencies) {
)";

constexpr std::string_view kBand1DGLSL = R"(
float inoise(sampler1D permTex, sampler1D gradTex, float p) {
    int i = int(mod(floor(p), 256.0));
    int h0 = int(texelFetch(permTex, i & 255, 0).r * 255.0);
    int h1 = int(texelFetch(permTex, (i + 1) & 255, 0).r * 255.0);
    float g0 = texelFetch(gradTex, h0 & 255, 0).r;
    float g1 = texelFetch(gradTex, h1 & 255, 0).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return mix(g0 * f, g1 * (f - 1.0), fade);
}
)";
// A GLSL sampler is texture and sampler in one, so the two separate sampler parameters are absent
// here and from kAddBandGLSL. The two texts have to change together.
constexpr std::string_view kSum1DGLSL = R"(
float multiband_inoise(sampler1D inoise_perm_texture, sampler1D inoise_grad_texture, float inoise_p,
                       int inoise_bands, vec4 inoise_weights, vec4 inoise_frequencies) {
)";

// One fetch of the 2-D permutation gives the hashes of four corners in x and y: A.x is the cell's
// own corner, A.y is one up in y, A.z one up in x, A.w both. Adding m.z, and then 1, picks the
// gradients of the two z layers, so a band costs nine fetches. A fetched u stands for the gradient
// 2u - 1, so each dot product is doubled and loses the sum of its offset; interpolated, that sum
// is f - fade per axis, hence the + d at the end.
constexpr std::string_view kBand3DHLSL10 = R"(
float inoise(Texture2D permTex, SamplerState permSampler, Texture1D gradTex, SamplerState gradSampler,
             float3 p) {
    int3 m = int3(fmod(floor(p), 256.0));
    int4 A = int4(permTex.Load(int3(m.x & 255, m.y & 255, 0)) * 255.0) + m.z;
    float3 gx1 = gradTex.Load(int2(A.x & 255, 0)).xyz;
    float3 gy1 = gradTex.Load(int2(A.y & 255, 0)).xyz;
    float3 gz1 = gradTex.Load(int2(A.z & 255, 0)).xyz;
    float3 gw1 = gradTex.Load(int2(A.w & 255, 0)).xyz;
    float3 gx2 = gradTex.Load(int2((A.x + 1) & 255, 0)).xyz;
    float3 gy2 = gradTex.Load(int2((A.y + 1) & 255, 0)).xyz;
    float3 gz2 = gradTex.Load(int2((A.z + 1) & 255, 0)).xyz;
    float3 gw2 = gradTex.Load(int2((A.w + 1) & 255, 0)).xyz;
    float3 f = p - floor(p);
    float3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float3 d = fade - f;
    float n0 = lerp(lerp(dot(gx1, f), dot(gz1, f - float3(1.0, 0.0, 0.0)), fade.x),
                      lerp(dot(gy1, f - float3(0.0, 1.0, 0.0)), dot(gw1, f - float3(1.0, 1.0, 0.0)), fade.x),
                      fade.y);
    float n1 = lerp(lerp(dot(gx2, f - float3(0.0, 0.0, 1.0)), dot(gz2, f - float3(1.0, 0.0, 1.0)), fade.x),
                     lerp(dot(gy2, f - float3(0.0, 1.0, 1.0)), dot(gw2, f - float3(1.0, 1.0, 1.0)), fade.x),
                     fade.y);
    return lerp(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}
)";
// The suffix stands before "_sampler", which is how kAddBandHLSL builds the name. The band
// function is called inoise here as in one dimension; the texture and position types tell the
// overloads apart.
constexpr std::string_view kSum3DHLSL10 = R"(
float multiband_inoise_3f(Texture2D inoise_perm_texture_3f, SamplerState inoise_perm_texture_3f_sampler,
                          Texture1D inoise_grad_texture_3f, SamplerState inoise_grad_texture_3f_sampler,
                          float3 inoise_p_3f, int inoise_bands, float4 inoise_weights,
                          float4 inoise_frequencies) {
)";

// The hashes are turned into coordinates, and wrapping does the work of the mask: hash 250 with
// m.z = 10 gives 260 / 256, which lands on texel 4. In a BGRA texel the first byte written arrives
// in the blue channel. The hash of the cell's own corner is therefore in A.z and goes with f,
// while A.x belongs to the corner one up in x; the zyx reads put the gradient's axes back in
// order.
constexpr std::string_view kBand3DHLSL9 = R"(
float inoise(Texture2D permTex, sampler2D permSampler, Texture1D gradTex, sampler1D gradSampler, float3 p) {
    float3 m = fmod(floor(p), 256.0);
    float2 c = (m.xy + 256.0) / 256.0;
    float4 A = (tex2D(permSampler, c) * 255.0 + m.z) / 256.0;
    const float next = 1.0 / 256.0;
    float3 gx1 = tex1D(gradSampler, A.x).zyx;
    float3 gy1 = tex1D(gradSampler, A.y).zyx;
    float3 gz1 = tex1D(gradSampler, A.z).zyx;
    float3 gw1 = tex1D(gradSampler, A.w).zyx;
    float3 gx2 = tex1D(gradSampler, A.x + next).zyx;
    float3 gy2 = tex1D(gradSampler, A.y + next).zyx;
    float3 gz2 = tex1D(gradSampler, A.z + next).zyx;
    float3 gw2 = tex1D(gradSampler, A.w + next).zyx;
    float3 f = p - floor(p);
    float3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float3 d = fade - f;
    float n0 = lerp(lerp(dot(gz1, f), dot(gx1, f - float3(1.0, 0.0, 0.0)), fade.x),
                      lerp(dot(gy1, f - float3(0.0, 1.0, 0.0)), dot(gw1, f - float3(1.0, 1.0, 0.0)), fade.x),
                      fade.y);
    float n1 = lerp(lerp(dot(gz2, f - float3(0.0, 0.0, 1.0)), dot(gx2, f - float3(1.0, 0.0, 1.0)), fade.x),
                     lerp(dot(gy2, f - float3(0.0, 1.0, 1.0)), dot(gw2, f - float3(1.0, 1.0, 1.0)), fade.x),
                     fade.y);
    return lerp(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}
)";
// The texture objects stay in the parameter list although the band function reads through the
// samplers, so that the call in kAddBandHLSL matches this form as well.
constexpr std::string_view kSum3DHLSL9 = R"(
float multiband_inoise_3f(Texture2D inoise_perm_texture_3f, sampler2D inoise_perm_texture_3f_sampler,
                          Texture1D inoise_grad_texture_3f, sampler1D inoise_grad_texture_3f_sampler,
                          float3 inoise_p_3f, int inoise_bands, float4 inoise_weights,
                          float4 inoise_frequencies) {
)";

// The corner order is that of the Direct3D 10 text. A hash plus m.z can reach 255 + 255 = 510,
// which the mask turns into 254, and the second layer then reads 255.
constexpr std::string_view kBand3DGLSL = R"(
float inoise(sampler2D permTex, sampler1D gradTex, vec3 p) {
    ivec3 m = ivec3(mod(floor(p), 256.0));
    ivec4 A = ivec4(texelFetch(permTex, ivec2(m.x & 255, m.y & 255), 0) * 255.0) + m.z;
    vec3 gx1 = texelFetch(gradTex, A.x & 255, 0).xyz;
    vec3 gy1 = texelFetch(gradTex, A.y & 255, 0).xyz;
    vec3 gz1 = texelFetch(gradTex, A.z & 255, 0).xyz;
    vec3 gw1 = texelFetch(gradTex, A.w & 255, 0).xyz;
    vec3 gx2 = texelFetch(gradTex, (A.x + 1) & 255, 0).xyz;
    vec3 gy2 = texelFetch(gradTex, (A.y + 1) & 255, 0).xyz;
    vec3 gz2 = texelFetch(gradTex, (A.z + 1) & 255, 0).xyz;
    vec3 gw2 = texelFetch(gradTex, (A.w + 1) & 255, 0).xyz;
    vec3 f = p - floor(p);
    vec3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    vec3 d = fade - f;
    float n0 = mix(mix(dot(gx1, f), dot(gz1, f - vec3(1.0, 0.0, 0.0)), fade.x),
                     mix(dot(gy1, f - vec3(0.0, 1.0, 0.0)), dot(gw1, f - vec3(1.0, 1.0, 0.0)), fade.x),
                     fade.y);
    float n1 = mix(mix(dot(gx2, f - vec3(0.0, 0.0, 1.0)), dot(gz2, f - vec3(1.0, 0.0, 1.0)), fade.x),
                    mix(dot(gy2, f - vec3(0.0, 1.0, 1.0)), dot(gw2, f - vec3(1.0, 1.0, 1.0)), fade.x),
                    fade.y);
    return mix(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}
)";
// The parameters are those of kSum1DGLSL with the "_3f" suffix, a sampler2D for the permutation
// and a vec3 position.
constexpr std::string_view kSum3DGLSL = R"(
float multiband_inoise_3f(sampler2D inoise_perm_texture_3f, sampler1D inoise_grad_texture_3f,
                          vec3 inoise_p_3f, int inoise_bands, vec4 inoise_weights, vec4 inoise_frequencies) {
)";

// The line that adds a band, in HLSL and in GLSL; the 3-D fragment's inputs end in "_3f".
constexpr std::string_view kAddBandHLSL = R"(
            noise += inoise_weights[i] * inoise(inoise_perm_texture$suffix, inoise_perm_texture$suffix_sampler,
                                                inoise_grad_texture$suffix, inoise_grad_texture$suffix_sampler,
                                                inoise_p$suffix * inoise_frequencies[i]);
)";
// This line uses i and noise without declaring them, so the text around $band in
// kMultibandNoiseText has to provide both.
constexpr std::string_view kAddBandGLSL = R"(
            noise += inoise_weights[i] *
                     inoise(inoise_perm_texture$suffix, inoise_grad_texture$suffix, inoise_p$suffix * inoise_frequencies[i]);
)";

/// A text written as a raw string, without the line breaks after its opening and before its closing.
std::string_view Inner(std::string_view raw) {
    // The text must hold at least the two line breaks: "\nab\n" has size 4 and gives the 2
    // characters from position 1. An empty text would make substr throw. The result points into
    // the raw text, so it is valid as long as that is.
    return raw.substr(1, raw.size() - 2);
}

/// The text of one form: the band's noise, then its sum over the bands.
std::string Multiband(std::string_view band, std::string_view sum, std::string_view addBand,
                      std::string_view suffix) {
    // The suffix is filled in first, while the line is still on its own. With "" the sampler is
    // named inoise_perm_texture_sampler, with "_3f" it is inoise_perm_texture_3f_sampler, and
    // these must equal the names in the signature.
    const std::string add = FillWords(Inner(addBand), {{"$suffix", suffix}});
    return FillWords(kMultibandNoiseText,
                     {{"$inoise", Inner(band)}, {"$signature", Inner(sum)}, {"$band", add}});
}

} // namespace

// Registers the 1-D and the 3-D fragment. Both assemble their texts through Multiband, and the two
// GLSL forms share one text.
void CreateMultibandNoiseShaderFragments() {
    Library lib(Defaults());
    // The inputs are listed in the order of the HLSL signature. This fragment needs the
    // one-channel 256 x 1 tables: bytes for the permutation and floats, already signed, for the
    // gradients.
    lib.Fragment("Perlin_MultibandInoise", L"Perlin multiband_inoise function.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("inoise_perm_texture", EType::Texture1), In("inoise_perm_texture_sampler", EType::Sampler),
            In("inoise_grad_texture", EType::Texture1), In("inoise_grad_texture_sampler", EType::Sampler),
            In("inoise_p", EType::Float).Default(0.0f), kBands, kWeights, kFrequencies)
        .Function("multiband_inoise")
        .Code(EForm::H10, Multiband(kBand1DHLSL10, kSum1DHLSL10, kAddBandHLSL, ""))
        .Code(EForm::H9, Multiband(kBand1DHLSL9, kSum1DHLSL9, kAddBandHLSL, ""))
        .Code(EForm::G2, Multiband(kBand1DGLSL, kSum1DGLSL, kAddBandGLSL, ""))
        .Code(EForm::G3, Multiband(kBand1DGLSL, kSum1DGLSL, kAddBandGLSL, ""));
    // The permutation is two-dimensional here and the gradients stay in a 1-D texture, matching
    // the Permutation2D and Gradient3D tables of NoiseTextureSet. The tables of the 1-D fragment
    // hold a single channel and do not fit these texts.
    lib.Fragment("Perlin_MultibandInoise_3F", L"Perlin multiband_inoise function for float3.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("inoise_perm_texture_3f", EType::Texture2),
            In("inoise_perm_texture_3f_sampler", EType::Sampler),
            In("inoise_grad_texture_3f", EType::Texture1),
            In("inoise_grad_texture_3f_sampler", EType::Sampler),
            In("inoise_p_3f", EType::Float3).Default(0.0f, 0.0f, 0.0f), kBands, kWeights, kFrequencies)
        .Function("multiband_inoise_3f")
        .Code(EForm::H10, Multiband(kBand3DHLSL10, kSum3DHLSL10, kAddBandHLSL, "_3f"))
        .Code(EForm::H9, Multiband(kBand3DHLSL9, kSum3DHLSL9, kAddBandHLSL, "_3f"))
        .Code(EForm::G2, Multiband(kBand3DGLSL, kSum3DGLSL, kAddBandGLSL, "_3f"))
        .Code(EForm::G3, Multiband(kBand3DGLSL, kSum3DGLSL, kAddBandGLSL, "_3f"));
}

} // namespace Vyr::Devices
