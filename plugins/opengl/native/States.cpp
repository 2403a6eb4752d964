/*
 * Translates the library's state objects into OpenGL values when constructed, and sends those
 * values to the current context on demand. Enumerations pass through lookup tables, so applying a
 * state needs no further translation. The rasterizer, depth-stencil and blend values set context
 * state and replace what an earlier Apply left, while the sampler values are written to a sampler
 * object.
 */
#include "opengl/native/States.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices::OpenGL {
namespace {

// Each table is in the order of its enumeration, all of which count from 1.
constexpr GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
// GL_NONE is no face that glCullFace would accept; Apply takes it as the sign to switch culling
// off.
constexpr GLenum kCulledFaces[] = {GL_NONE, GL_FRONT, GL_BACK};
constexpr GLenum kComparisons[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// GL_INCR and GL_DECR stop at the ends of the stencil range, while the two WRAP operations run
// over to the other end.
constexpr GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                         GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum kBlendOperations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                       GL_MAX};
// Source alpha and its inverse appear a second time near the end, for the "both" factors.
// TranslateEquation supplies the destination that belongs to each.
constexpr GLenum kBlendFactors[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR};
// The last two modes share one entry, so they look the same when drawn.
constexpr GLenum kWrapModes[] = {GL_REPEAT,          GL_MIRRORED_REPEAT,      GL_CLAMP_TO_EDGE,
                                 GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE, GL_MIRROR_CLAMP_TO_EDGE};

/// States do not check what they are given, so a value outside the table takes the nearest entry.
template <class Enum, std::size_t Count>
GLenum Translate(Enum value, const GLenum (&table)[Count]) {
    // For the three culled faces, 0 is raised to 1 and gives GL_NONE, while 9 is lowered to 3 and
    // gives GL_BACK.
    return table[std::clamp<int>(static_cast<int>(value), 1, Count) - 1];
}

DepthStencilValues::Face TranslateFace(const _SStencilOperation& face) {
    return {Translate(face.StencilFunction, kComparisons), Translate(face.StencilFailOp, kStencilOperations),
            Translate(face.StencilDepthFailOp, kStencilOperations),
            Translate(face.StencilPassOp, kStencilOperations)};
}

// A "both" factor in the source overrides whatever destination was passed. BothSourceAlpha thus
// yields GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA.
BlendValues::Equation TranslateEquation(EBlendOperation operation, EBlend source, EBlend destination) {
    // The "both" factors stand for a pair.
    if (source == EBlend::BothSourceAlpha) {
        destination = EBlend::InvSourceAlpha;
    } else if (source == EBlend::BothInvSourceAlpha) {
        destination = EBlend::SourceAlpha;
    }
    return {Translate(operation, kBlendOperations), Translate(source, kBlendFactors),
            Translate(destination, kBlendFactors)};
}

std::array<float, 4> ToArray(const vec4<float>& color) {
    return {color.x, color.y, color.z, color.w};
}

} // namespace

void SetEnabled(GLenum capability, bool enabled) {
    enabled ? glEnable(capability) : glDisable(capability);
}

// OpenGL counts the constant bias in the smallest steps of the depth buffer, so a bias given as a
// depth is multiplied by 2 to the power of depthBits: 0.0001 at 24 bits becomes about 1678 units.
// A bias given in bits is used as it is. Sizes of zero or less become 1, because glPointSize
// rejects them. Depth clamping is OpenGL's way of not clipping by depth, hence the negation.
RasterizerValues::RasterizerValues(const ARasterizerState& state, int depthBits)
    : polygonMode(Translate(state.FillMode(), kPolygonModes)),
      culledFace(Translate(state.CullMode(), kCulledFaces)),
      biasUnits(state.FloatDepthBias() ? std::ldexp(state.DepthBias(), depthBits)
                                       : static_cast<float>(state.DepthBiasBits())),
      biasSlope(state.SlopeScaledDepthBias()),
      biasClamp(state.DepthBiasClamp()),
      pointSize(state.PointSize() > 0.0f ? state.PointSize() : 1.0f),
      clampsDepth(!state.DepthClipEnable()),
      scissors(state.ScissorEnable()),
      multisamples(state.MultisampleEnable()),
      smoothsLines(state.AntialiasedLineEnable()) {}

// The scissor test also depends on a rectangle being bound, and is left to `Context::SetScissor`.
void RasterizerValues::Apply() const {
    glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    SetEnabled(GL_CULL_FACE, culledFace != GL_NONE);
    if (culledFace != GL_NONE) {
        glCullFace(culledFace);
    }
    // Each polygon mode has an offset switch of its own. Setting all three makes the bias work for
    // filled, line and point drawing alike.
    for (const GLenum offset : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT}) {
        SetEnabled(offset, biasUnits != 0.0f || biasSlope != 0.0f);
    }
    // Without the extension the clamp is dropped, and the bias applies unlimited. Both calls take
    // the slope factor before the units.
    if (biasClamp != 0.0f && epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp")) {
        glPolygonOffsetClampEXT(biasSlope, biasUnits, biasClamp);
    } else {
        glPolygonOffset(biasSlope, biasUnits);
    }
    glPointSize(pointSize);
    SetEnabled(GL_DEPTH_CLAMP, clampsDepth);
    SetEnabled(GL_MULTISAMPLE, multisamples);
    SetEnabled(GL_LINE_SMOOTH, smoothsLines);
}

// Both stencil face pointers are followed even when the stencil test is off, so neither may be
// null.
DepthStencilValues::DepthStencilValues(const ADepthStencilState& state)
    : testsDepth(state.DepthEnable()),
      writesDepth(state.DepthWriteEnable()),
      testsStencil(state.StencilEnable()),
      depthFunction(Translate(state.DepthFunction(), kComparisons)),
      reference(state.ReferenceStencil()),
      readMask(state.StencilReadMask()),
      writeMask(state.StencilWriteMask()),
      front(TranslateFace(*state.StencilFrontFaceOp())),
      back(TranslateFace(*state.StencilBackFaceOp())) {}

void DepthStencilValues::Apply() const {
    // OpenGL writes no depth while this test is disabled, whatever the depth mask says.
    SetEnabled(GL_DEPTH_TEST, testsDepth);
    glDepthMask(writesDepth);
    glDepthFunc(depthFunction);
    SetEnabled(GL_STENCIL_TEST, testsStencil);
    // The stencil mask and the depth mask above also limit glClear, so a clear that follows obeys
    // them.
    glStencilMask(writeMask);
    // The faces differ in their function and operations, but share the reference value and the
    // read mask.
    for (const auto& [side, face] : {std::pair(GL_FRONT, front), std::pair(GL_BACK, back)}) {
        glStencilFuncSeparate(side, face.function, reference, readMask);
        glStencilOpSeparate(side, face.onStencilFail, face.onDepthFail, face.onPass);
    }
}

BlendValues::BlendValues(const ABlendState& state)
    : constant(ToArray(state.BlendFactor())),
      sampleMask(state.MultiSampleMask()),
      alphaToCoverage(state.AlphaToCoverageEnable()) {
    for (int target = 0; target < kMaxTargets; ++target) {
        // Without independent blending, the settings of target 0 are repeated for all targets, so
        // Apply can treat both cases alike.
        const int i = state.IndependentBlendEnable() ? target : 0;
        targets[target] = {
            state.BlendEnable(i),
            TranslateEquation(state.BlendOperation(i), state.SourceBlend(i), state.DestinationBlend(i)),
            TranslateEquation(state.AlphaBlendOperation(i), state.AlphaSourceBlend(i),
                              state.AlphaDestinationBlend(i)),
            state.WriteMask(i)};
    }
}

void BlendValues::Apply() const {
    using enum EColorWriteEnable;
    // The index advances inside the last call of the body, so any new call that uses `i` has to
    // stand before glColorMaski.
    for (GLuint i = 0; const auto& [blends, color, alpha, mask] : targets) {
        blends ? glEnablei(GL_BLEND, i) : glDisablei(GL_BLEND, i);
        glBlendEquationSeparatei(i, color.operation, alpha.operation);
        glBlendFuncSeparatei(i, color.source, color.destination, alpha.source, alpha.destination);
        glColorMaski(i++, HasAny(mask, Red), HasAny(mask, Green), HasAny(mask, Blue), HasAny(mask, Alpha));
    }
    glBlendColor(constant[0], constant[1], constant[2], constant[3]);
    SetEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE, alphaToCoverage);
    // A mask of all ones excludes no sample, so the test is switched off for it. A mask of 1 would
    // keep sample 0 alone.
    SetEnabled(GL_SAMPLE_MASK, sampleMask != ~GLbitfield{0});
    glSampleMaski(0, sampleMask);
}

// A null state leaves the members as the class declaration initialises them.
SamplerValues::SamplerValues(const ASamplerState* state) {
    if (!state) {
        return;
    }
    // Anything but Point filters linearly, Anisotropic included.
    filters = state->Filters() != ETextureFilter::Point;
    wrap = {Translate(state->AddressU(), kWrapModes), Translate(state->AddressV(), kWrapModes),
            Translate(state->AddressW(), kWrapModes)};
    borderColor = ToArray(state->BorderColor());
    if (state->Filters() == ETextureFilter::Anisotropic) {
        // OpenGL rejects an anisotropy below 1, so a maximum of 0 is raised to 1.
        anisotropy = static_cast<float>(std::max(state->MaxAnisotropy(), 1));
    }
    lodBias = state->LODBias();
    minLOD = state->MinLOD();
    maxLOD = state->MaxLOD();
}

// Wrapping, border and level of detail carry over. Anisotropy has to go as well, or ApplyTo would
// still request it. OpenGL treats an integer texture as incomplete under linear filters, which
// makes this the form that suits one.
SamplerValues SamplerValues::Unfiltered() const {
    SamplerValues values = *this;
    values.filters = false;
    values.anisotropy = 1.0f;
    return values;
}

void SamplerValues::ApplyTo(GLuint sampler) const {
    // Both choices use the mip levels: the first blends two neighbouring levels, and the second
    // takes the nearest one.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        filters ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filters ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap[0]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap[1]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap[2]));
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor.data());
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, lodBias);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, minLOD);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, maxLOD);
    // A new sampler object already has an anisotropy of 1, so only larger values are sent, and
    // only where the driver knows the parameter.
    if (anisotropy > 1.0f && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

} // namespace Vyr::Devices::OpenGL
