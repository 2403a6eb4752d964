// The smallest whole host: one triangle, drawn off screen, checked pixel by pixel and saved.

#include "common/Picture.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Target.h"
#include "vyr/textures/Texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Vyr;
using namespace Vyr::Devices;

namespace {

// Starts the library, renders one frame into a colour and a depth target, and turns the outcome
// into the exit code. `main` calls `DrawAndSave` between `Sys::Initialize` and `Sys::Shutdown`.
// `DrawAndSave` takes its mesh from `NewTriangle` and, once the frame has ended, samples two
// pixels through `PixelAt`.
constexpr int kSide = 64;
constexpr vec4<float> kBlack(0, 0, 0, 1);
// In eight bits the channels are 255, 0.6 * 255 = 153 and 0.2 * 255 = 51, that is FF 99 33. The
// check of the centre pixel spells out this value, so the two must change together.
constexpr vec3<float> kOrange(1, 0.6f, 0.2f);

/// Clockwise as seen, which is the front, in clip space from -1 to 1 with depth 0.5.
AutoPtr<SimpleMesh> NewTriangle(AVirtualDevice* device) {
    VertexBufferBuilder vertices;
    vertices.SetVertexFormat(AcquireFormat(device, EVertexFormat::Position));
    // At height 0 the sides are halfway up, at x = -0.4 and 0.4, so the middle of the target is
    // covered; the corners lie beyond 0.8 and keep the clear colour.
    vertices.AddPosition(-0.8f, -0.8f, 0.5f);
    vertices.AddPosition(0, 0.8f, 0.5f);
    vertices.AddPosition(0.8f, -0.8f, 0.5f);

    IndexBufferBuilder indices;
    indices.AddTriangle(0, 1, 2);
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(device),
                          indices.ToIndexBuffer(device, /*shortIndices=*/false));
}

/// The pixel as 0xRRGGBBAA. Zero when the target cannot be read back.
std::uint32_t PixelAt(AVirtualDevice* device, ATarget& target, int x, int y) {
    // The processor maps textures, not targets; the copy also resolves multisampling.
    const AutoPtr<ASimpleTexture> copy = MakeReadableCopy(*device, target);
    // A null copy gives a null raster, so one test covers both failures. Locals are destroyed in
    // reverse order: the mapping first, then the raster, then the copy it came from.
    const std::unique_ptr<AMappableRaster, Objects::CallDelete> raster{copy ? copy->FaceRaster(0) : nullptr};
    if (!raster) {
        // Zero cannot pass for a good pixel, as both expected values end in an alpha of FF.
        return 0;
    }
    const MappedRaster pixels(*raster, EAccessFlags::Read);
    if (!pixels) {
        return 0;
    }
    std::uint8_t rgba[4];
    std::memcpy(rgba, pixels.Row(y) + 4 * x, sizeof rgba);
    // The first byte is widened before its shift, because 0xFF << 24 does not fit a signed int.
    return std::uint32_t{rgba[0]} << 24 | rgba[1] << 16 | rgba[2] << 8 | rgba[3];
}

bool DrawAndSave(const char* path) {
    ACreationParameters parameters(nullptr, DeviceNames::GLCore());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    if (!device) {
        return false;
    }
    ATarget* color = AcquireTarget(device, kSide, kSide, EFORMAT_R8G8B8A8_UNORM);
    ATarget* depth = AcquireTarget(device, kSide, kSide, EFORMAT_D24S8);
    IRenderEffect* solid = AcquireEffect(device, Intern(L"Stock_Solid"));
    IDeviceState* fill = AcquireRenderState(device, Intern(L"FillCullBack"));
    const AutoPtr<SimpleMesh> triangle = NewTriangle(device);
    if (!color || !depth || !solid || !fill || !triangle->VertexBuffer()) {
        return false;
    }

    // The cast is unchecked: it relies on the effect acquired above making instances of exactly
    // this type.
    auto* look = static_cast<SolidEffectInstance*>(solid->NewInstance());
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(triangle);
    item->EffectInst(look);
    look->Color(kOrange);

    // With a view and a projection that change nothing, the positions are already in clip space.
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(new SharedMatrix(), new SharedMatrix());
    const _Box2 viewport(0, 0, kSide, kSide);

    device->BeginFrame();
    device->BeginScene();
    device->SetTargets(1, &color, depth);
    device->SetViewport(&viewport);
    device->ClearTargets(EClearFlags::All, kBlack);
    fill->Activate(*context, false);
    camera->Activate(*context);
    item->Draw(*context, true);
    device->EndScene();
    device->EndFrame();

    const std::uint32_t centre = PixelAt(device, *color, kSide / 2, kSide / 2);
    const std::uint32_t corner = PixelAt(device, *color, 0, 0);
    std::printf("centre 0x%08x, corner 0x%08x\n", centre, corner);
    // The tests run left to right, so no picture is written unless both pixels match.
    return centre == 0xFF9933FF && corner == 0x000000FF && Examples::SavePicture(*color, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return EXIT_FAILURE;
    }
    if (!Sys::Initialize()) {
        return EXIT_FAILURE;
    }
    // The smart pointers local to the call have let go of their objects before the shutdown, also
    // when it returns early.
    const bool saved = DrawAndSave(argv[1]);
    Sys::Shutdown();
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
