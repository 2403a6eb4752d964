#pragma once

#include "vyr/states/DeviceState.h"

#include <epoxy/gl.h>

#include <array>

// The library's state objects in OpenGL's terms, as plain values that a context can compare with what it has.
// `Apply` needs a context current and sets all that the value covers.
namespace Vyr::Devices::OpenGL {

inline constexpr int kMaxTargets = ABlendState::MAX_RENDER_TARGETS;

void SetEnabled(GLenum capability, bool enabled);

struct RasterizerValues {
    RasterizerValues() = default;
    /// `depthBits` is the precision of the depth target, in which a bias given as a depth has to be
    /// expressed.
    RasterizerValues(const ARasterizerState& state, int depthBits);

    void Apply() const;
    bool operator==(const RasterizerValues&) const = default;

    GLenum polygonMode = GL_FILL;
    GLenum culledFace = GL_BACK; ///< `GL_NONE` culls nothing.
    float biasUnits = 0.0f;
    float biasSlope = 0.0f;
    float biasClamp = 0.0f;
    float pointSize = 1.0f;
    bool clampsDepth = false;
    bool scissors = false;
    bool multisamples = false;
    bool smoothsLines = false;
};

struct DepthStencilValues {
    struct Face {
        GLenum function = GL_ALWAYS;
        GLenum onStencilFail = GL_KEEP;
        GLenum onDepthFail = GL_KEEP;
        GLenum onPass = GL_KEEP;

        bool operator==(const Face&) const = default;
    };

    DepthStencilValues() = default;
    explicit DepthStencilValues(const ADepthStencilState& state);

    void Apply() const;
    bool operator==(const DepthStencilValues&) const = default;

    bool testsDepth = true;
    bool writesDepth = true;
    bool testsStencil = false;
    GLenum depthFunction = GL_LESS;
    GLint reference = 0;
    GLuint readMask = 0xFF;
    GLuint writeMask = 0xFF;
    Face front;
    Face back;
};

struct BlendValues {
    struct Equation {
        GLenum operation = GL_FUNC_ADD;
        GLenum source = GL_ONE;
        GLenum destination = GL_ZERO;

        bool operator==(const Equation&) const = default;
    };
    struct Target {
        bool blends = false;
        Equation color;
        Equation alpha;
        EColorWriteEnable writeMask = EColorWriteEnable::RedGreenBlueAlpha;

        bool operator==(const Target&) const = default;
    };

    BlendValues() = default;
    explicit BlendValues(const ABlendState& state);

    void Apply() const;
    bool operator==(const BlendValues&) const = default;

    std::array<Target, kMaxTargets> targets;
    std::array<float, 4> constant = {1.0f, 1.0f, 1.0f, 1.0f};
    GLbitfield sampleMask = ~GLbitfield{0};
    bool alphaToCoverage = false;
};

struct SamplerValues {
    /// Null is the default state.
    explicit SamplerValues(const ASamplerState* state = nullptr);

    /// The same with point filtering, without which OpenGL reads nothing from an integer texture.
    SamplerValues Unfiltered() const;

    void ApplyTo(GLuint sampler) const;
    bool operator==(const SamplerValues&) const = default;

    bool filters = true;
    std::array<GLenum, 3> wrap = {GL_REPEAT, GL_REPEAT, GL_REPEAT};
    std::array<float, 4> borderColor = {};
    float anisotropy = 1.0f;
    float lodBias = 0.0f;
    float minLOD = 0.0f;
    float maxLOD = 16.0f;
};

} // namespace Vyr::Devices::OpenGL
