/*
 * Asks the driver what it can do while a context is current, and keeps the answers so that later
 * questions need no OpenGL call. The constructor fills a table with one entry for each format,
 * then the limits. The two Supports methods afterwards only read that table.
 */
#include "opengl/Caps.h"

#include "opengl/native/Context.h"
#include "opengl/native/PixelFormats.h"
#include "vyr/states/StateSettings.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices::OpenGL {
namespace {

GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::string_view Text(GLenum name) {
    const GLubyte* const text = glGetString(name);
    // glGetString answers null on failure, and a string_view must not be made from a null pointer.
    return text ? reinterpret_cast<const char*>(text) : "";
}

GLint FormatProperty(const PixelFormat& format, GLenum target, GLenum property) {
    // Stays 0 when the driver writes nothing, which the callers read as unsupported or as no
    // samples.
    GLint value = 0;
    glGetInternalformativ(target, format.internalFormat, property, 1, &value);
    return value;
}

/// OpenGL names the vendor only in words. 0 for one that has no PCI identifier, such as a software renderer.
unsigned PCIVendorID(std::string_view vendor) {
    // The search is case-sensitive, finds a name anywhere in the text and takes the first entry
    // that matches. The space that ends the third name keeps it from matching the start of a
    // longer word.
    constexpr std::pair<std::string_view, unsigned> kVendors[] = {
        {"NVIDIA", 0x10DE}, {"AMD", 0x1002}, {"ATI ", 0x1002}, {"Intel", 0x8086}};
    for (const auto& [name, id] : kVendors) {
        if (vendor.find(name) != std::string_view::npos) {
            return id;
        }
    }
    return 0;
}

} // namespace

// The initializers already call OpenGL, so the context must be current before construction begins.
// epoxy_gl_version answers ten times the version: 45 becomes 4.5.
Caps::Caps()
    : mRenderer(ToWide(Text(GL_RENDERER))),
      mVersion(ToWide(Text(GL_VERSION))),
      mVendorID(PCIVendorID(Text(GL_VENDOR))),
      mAPIVersion(static_cast<float>(epoxy_gl_version()) / 10),
      mHasDrawIDs(epoxy_has_gl_extension("GL_ARB_shader_draw_parameters")) {
    for (int format = 0; format < std::ssize(mFormats); ++format) {
        mFormats[format] = QueryFormat(static_cast<EFormat>(format));
    }
    // Assigns mFeatures as a whole, so anything put there before this call would be lost.
    QueryLimits();
    SetFloatFeatures();
    // Every OpenGL 4.5 driver has the shader stages for which the library tests this level.
    // `CheckFeatureLevel` would stop at 4_0, over numbers that no effect depends on: 32 streams, 8 samples,
    // unordered-access views.
    mFeatureLevel = EFeatureLevel::Level5_0;
}

// Works out what one format may be used for. Each test that fails returns what was granted so far,
// so an empty answer means that the format cannot be used at all.
Caps::FormatSupport Caps::QueryFormat(EFormat format) {
    using enum ERasterUsage;
    const PixelFormat* const native = FindPixelFormat(format);
    if (!native || !FormatProperty(*native, GL_TEXTURE_2D, GL_INTERNALFORMAT_SUPPORTED)) {
        return {};
    }
    FormatSupport support{.usages = Texture | CubeTexture | Dynamic};
    // OpenGL takes no depth format for a 3D texture. Compressed formats are left out too.
    if (!native->IsCompressed() && !native->IsStoredAsDepth()) {
        support.usages |= VolumeTexture;
    }

    // Writing to a format that is read through a swizzle would fill the wrong channels.
    const bool isRenderable =
        !native->IsCompressed() && native->swizzle == kNoSwizzle &&
        FormatProperty(*native, GL_TEXTURE_2D, GL_FRAMEBUFFER_RENDERABLE) == GL_FULL_SUPPORT;
    // A format that is merely stored as depth, without being a depth format to the library, can be
    // sampled but not bound as a target.
    if (!isRenderable || (native->IsStoredAsDepth() && !AFormatConvertor::IsDepthFormat(format))) {
        return support;
    }
    // Integer formats may be drawn to but not presented.
    support.usages |= native->IsStoredAsDepth() ? DepthStencil
                      : native->IsInteger()     ? RenderTarget
                                                : RenderTarget | SwapChain;
    // GL_SAMPLES lists the counts in descending order, so the single value read is the largest. A
    // format without multisampling gives 0, which becomes 1, a plain target.
    support.maxSamples = std::max(FormatProperty(*native, GL_TEXTURE_2D_MULTISAMPLE, GL_SAMPLES), 1);
    return support;
}

void Caps::QueryLimits() {
    struct StageLimits {
        EShaderType stage;
        GLenum textures;
        GLenum uniformComponents;
    };
    // OpenGL runs both halves of a hull shader in its tessellation control stage, so Hull and
    // HullConstant share the same limits.
    constexpr StageLimits kStages[] = {
        {EShaderType::Vertex, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, GL_MAX_VERTEX_UNIFORM_COMPONENTS},
        {EShaderType::Hull, GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS},
        {EShaderType::HullConstant, GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS,
         GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS},
        {EShaderType::Domain, GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS,
         GL_MAX_TESS_EVALUATION_UNIFORM_COMPONENTS},
        {EShaderType::Geometry, GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, GL_MAX_GEOMETRY_UNIFORM_COMPONENTS},
        {EShaderType::Pixel, GL_MAX_TEXTURE_IMAGE_UNITS, GL_MAX_FRAGMENT_UNIFORM_COMPONENTS}};
    constexpr int kComponentsPerConstant = 4;

    // Must come before the loop, which overwrites single fields of this baseline.
    mFeatures = MinimalFeatures(EFeatureLevel::Level5_0);
    for (const auto& [stage, textures, uniformComponents] : kStages) {
        ShaderDesc& shader = mFeatures.Shader(stage);
        shader.Textures = std::min(Integer(textures), _SDeviceStateSettings::MAX_SHADER_RESOURCES);
        shader.ConstSlots = 1; // effects use no uniform blocks
        // The driver counts single floats, while the library counts registers of four: 4096
        // components make 1024 constants.
        shader.ConstsPerSlot = Integer(uniformComponents) / kComponentsPerConstant;
    }

    GLint64 maxIndex = 0;
    glGetInteger64v(GL_MAX_ELEMENT_INDEX, &maxIndex);
    // The limit is read in 64 bits because it may exceed an int: 4294967295 is cut to 2147483647
    // instead of turning negative.
    mFeatures.MaxVertexIndex = static_cast<int>(std::min<GLint64>(maxIndex, INT_MAX));
    mFeatures.MaxStreams = _SDeviceStateSettings::MAX_VERTEX_STREAMS;
    mFeatures.MaxTexcoords = Objects::MAX_TEXCOORD_SETS;
    mFeatures.MaxClipPlanes = kMaxClipDistances;
    // Device keeps its attached targets in arrays sized by kMaxTargets, so no more may be promised
    // even if the driver has more.
    mFeatures.MaxTargets = std::min(Integer(GL_MAX_DRAW_BUFFERS), kMaxTargets);
    mFeatures.MaxUAVs = 0;
    mFeatures.MaxMultiSampleCount = Integer(GL_MAX_SAMPLES);

    const int side = Integer(GL_MAX_TEXTURE_SIZE);
    const int cubeSide = Integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    const int volumeSide = Integer(GL_MAX_3D_TEXTURE_SIZE);
    // The third number counts array layers here, and is the depth for a volume.
    mFeatures.NormalTexture = {side, side, Integer(GL_MAX_ARRAY_TEXTURE_LAYERS), true};
    mFeatures.CubeTexture = {cubeSide, cubeSide, 1, true};
    mFeatures.VolumeTexture = {volumeSide, volumeSide, volumeSide, true};
}

bool Caps::SupportsFormat(EFormat format, ERasterUsage usage) const {
    // The range is checked before the table is indexed. A format without usages is refused
    // whatever is asked, even None.
    return format > EFORMAT_UNKNOWN && format < std::ssize(mFormats) &&
           mFormats[format].usages != ERasterUsage::None && HasAll(mFormats[format].usages, usage);
}

// The driver gives a target at least the samples that it asks for.
bool Caps::SupportsMultiSampleFormat(EFormat format, ERasterUsage usage, int sampleCount, int quality) const {
    // SupportsFormat has to come first, since it also guards the index. With maxSamples 8, a count
    // of 4 passes and 16 does not.
    return SupportsFormat(format, usage) && sampleCount <= mFormats[format].maxSamples && quality == 0;
}

} // namespace Vyr::Devices::OpenGL
