// A host that knows the library only through its installed headers: it lights a basic material with one
// light and checks the colour of the pixel in the middle of the picture. The exit status says whether it
// matched and whether the system stayed silent.

#include "common/Shapes.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

namespace {

constexpr int kSize = 16;
constexpr vec4<float> kBackground(0, 0, 0, 1);

constexpr vec3<float> kDiffuse(0.8f, 0.6f, 0.4f);
constexpr vec3<float> kAmbient(0.5f, 0.5f, 0.5f);
constexpr vec3<float> kEmissive(0.1f, 0, 0);
constexpr vec3<float> kLightColor(0.5f, 0.4f, 0.3f);
constexpr vec3<float> kLightAmbient(0.2f, 0.2f, 0.2f);

/// Prints the system's messages while it lives, and remembers whether there were any.
class Complaints : public Objects::IMessageHandler {
public:
    Complaints() { ObjModel::MessageHandler(this); }
    ~Complaints() override { ObjModel::MessageHandler(nullptr); }

    bool Any() const { return mAny; }

private:
    void OnMessage(const Message& message) override {
        std::fprintf(stderr, "%s\n", Objects::ToUtf8(Describe(message).View()).c_str());
        mAny = true;
    }

    bool mAny = false;
};

/// The middle pixel of an 8-bit RGBA target, each channel from 0 to 255; false when it cannot be read.
bool MiddlePixel(AVirtualDevice& device, ATarget& target, unsigned char (&rgba)[4]) {
    const AutoPtr<ASimpleTexture> copy = MakeReadableCopy(device, target);
    const std::unique_ptr<AMappableRaster, Objects::CallDelete> raster{copy ? copy->FaceRaster(0) : nullptr};
    if (!raster) {
        return false;
    }
    const MappedRaster pixels{*raster, EAccessFlags::Read};
    if (!pixels) {
        return false;
    }
    const auto* row = reinterpret_cast<const unsigned char*>(pixels.Row(kSize / 2));
    for (int channel = 0; channel < 4; ++channel) {
        rgba[channel] = row[4 * (kSize / 2) + channel];
    }
    return true;
}

bool DrawAndCheck() {
    ACreationParameters parameters(nullptr, DeviceNames::GLCore());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    IRenderEffect* basic =
        device ? device->Caches().Effects().Acquire(Intern(L"Stock_BasicMaterial")) : nullptr;
    if (!basic) {
        return false;
    }
    ATarget* color =
        AcquireTarget(device, kSize, kSize, EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::SampleNone);
    ATarget* depth = AcquireTarget(device, kSize, kSize, EFORMAT_D24S8, EMultiSampleType::SampleNone);
    if (!color || !depth) {
        return false;
    }

    const AutoPtr<BasicMaterialEffectInstance> material =
        Objects::InterfaceCast<BasicMaterialEffectInstance>(basic->NewInstance());
    material->DiffuseColor(kDiffuse);
    material->AmbientColor(kAmbient);
    material->EmissiveColor(kEmissive);
    material->SpecularColor({0, 0, 0});

    // The light shines along the view, straight onto the square.
    BasicLightValues sun;
    sun.direction = {0, 0, 1};
    sun.color = kLightColor;
    sun.ambientColor = kLightAmbient;
    sun.specularColor = {0, 0, 0};
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    scheme->AddInstance(new LightInstance(sun));

    // A square over the whole picture, half way into the depth range, facing the camera.
    const AutoPtr<SimpleMesh> square = Tessellate(*device, 1, 1, [](float u, float v) {
        return SurfacePoint{{2 * u - 1, 1 - 2 * v, 0.5f}, {0, 0, -1}};
    });
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(square);
    item->EffectInst(material);

    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    context->LocalGraphicScheme(scheme);
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(new SharedMatrix(), new SharedMatrix());
    const _Box2 viewport(0, 0, kSize, kSize);

    device->BeginFrame();
    device->BeginScene();
    device->SetTargets(1, &color, depth);
    device->SetViewport(&viewport);
    device->ClearTargets(EClearFlags::All, kBackground);
    camera->Activate(*context);
    item->Draw(*context, true);
    device->EndScene();
    device->EndFrame();

    unsigned char got[4];
    if (!MiddlePixel(*device, *color, got)) {
        std::fprintf(stderr, "Cannot read the picture back from the device.\n");
        return false;
    }
    // Lambert's law with the light head on, the light's ambient share, and the glow.
    const vec3<float> lit = kDiffuse * kLightColor + kAmbient * kLightAmbient + kEmissive;
    const float expected[4] = {lit.x, lit.y, lit.z, 1};
    bool matches = true;
    for (int channel = 0; channel < 4; ++channel) {
        matches = matches && std::abs(got[channel] - expected[channel] * 255) <= 2;
    }
    if (!matches) {
        std::fprintf(stderr, "The middle pixel is (%d, %d, %d, %d), not (%.0f, %.0f, %.0f, %.0f).\n", got[0],
                     got[1], got[2], got[3], expected[0] * 255, expected[1] * 255, expected[2] * 255,
                     expected[3] * 255);
    }
    return matches;
}

} // namespace

int main() {
    const Complaints complaints;
    if (!Sys::Initialize()) {
        return EXIT_FAILURE;
    }
    const bool matches = DrawAndCheck();
    Sys::Shutdown();
    return matches && !complaints.Any() ? EXIT_SUCCESS : EXIT_FAILURE;
}
