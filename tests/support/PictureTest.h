#pragma once

#include "support/Image.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <functional>
#include <string_view>

namespace Vyr::Test {

/// Draws with the OpenGL device and reads the picture back. Any OpenGL error fails the test, and so does a
/// machine on which no device can be made. Whatever cannot be made here throws, which fails it too.
///
/// The camera starts as the identity, so x and y run from -1 to 1 across the picture (y up) and z from 0
/// to 1.
class PictureTest : public DeviceTest {
protected:
    using Drawing = std::function<void()>;

    /// One field of a mesh, with its values for all vertices.
    struct Channel {
        Devices::EVertexFieldUsage usage;
        Devices::EVertexFieldType type;
        std::vector<float> values;
    };

    /// Has an 8-bit RGBA target and a depth-stencil target of that size.
    explicit PictureTest(int width = 32, int height = 32);

    /// One frame: binds the fixture's targets and a full viewport, clears to `mBackground`, activates the
    /// camera, draws (also what was consolidated), and reads the colour target back. States start each frame
    /// at their defaults.
    Image Render(const Drawing& draw);
    /// The same into other targets, any of which may be null, and without reading them.
    void RenderInto(const std::vector<Devices::ATarget*>& colors, Devices::ATarget* depth,
                    const Drawing& draw);

    /// The first surface of a target or a texture, resolved. Takes 8-bit RGBA and BGRA and the float formats;
    /// a depth target gives its depth in red and its stencil value in green.
    Image ReadBack(Devices::IBaseRaster* raster);

    /// Draws as a render item does.
    void Draw(Devices::IRenderGeom* geometry, Devices::EffectInstance* instance,
              const mat4<float>& world = {});

    /// Of the fixture's size, unless one is given.
    Objects::AutoPtr<Devices::ATarget> MakeTarget(Objects::EFormat format, int samples = 1, int width = 0,
                                                  int height = 0);
    /// In 8-bit or in 32-bit float RGBA.
    Objects::AutoPtr<Devices::ASimpleTexture> MakeTexture(
        const Image& image, Objects::EFormat format = Objects::EFORMAT_R8G8B8A8_UNORM);
    /// A new instance of a ".vyrfx" text.
    Objects::AutoPtr<Devices::EffectInstance> MakeInstance(std::string_view effectText);
    /// Indexed if there are indices.
    Objects::AutoPtr<Devices::SimpleMesh> MakeMesh(Objects::EPrimitiveType type,
                                                   Objects::EVertexFormat format,
                                                   const std::vector<float>& vertices,
                                                   const std::vector<std::uint32_t>& indices = {});
    Objects::AutoPtr<Devices::SimpleMesh> MeshOf(Objects::EPrimitiveType type,
                                                 const std::vector<Channel>& channels);
    /// Two front-facing triangles with positions, normals (0, 0, -1) and texture coordinates, (0, 0) at the
    /// top left.
    Objects::AutoPtr<Devices::SimpleMesh> MakeQuad(float left = -1, float bottom = -1, float right = 1,
                                                   float top = 1, float z = 0.5f);
    /// The part of a square facing the camera from `left` to `right`, with normals (0, 0, -1), the tangent
    /// frame that the fragment families read, and texture coordinates that run over all of the square, (0, 0)
    /// at its top left.
    Objects::AutoPtr<Devices::SimpleMesh> MakeFramedQuad(float left = -1, float right = 1);

    /// Set an instance's value by the parameter's name.
    template <class T>
    static void Set(Devices::EffectInstance* instance, std::string_view name, const T& value) {
        instance->Values().Value(IndexOf(instance, name), value);
    }
    static void SetTexture(Devices::EffectInstance* instance, std::string_view name,
                           Devices::IBaseRaster* raster);
    /// `state` names a predefined sampler, such as "PointClamp".
    void SetSampler(Devices::EffectInstance* instance, std::string_view name, std::string_view state);
    static int IndexOf(const Devices::EffectInstance* instance, std::string_view name);

    /// Binds a predefined state, such as "FillNoCull".
    void UseState(std::string_view name);

    const int mWidth;
    const int mHeight;
    Color mBackground = kClear;
    mat4<float> mView;
    mat4<float> mProjection;
    Objects::AutoPtr<Devices::ADrawContext> mContext;
    Objects::AutoPtr<Devices::ATarget> mColorTarget;
    Objects::AutoPtr<Devices::ATarget> mDepthTarget;
};

} // namespace Vyr::Test
