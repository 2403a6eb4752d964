/*
 * Paints one picture on an OpenGL device, saves it and turns the outcome into an exit status.
 * PaintPicture handles the command line, the message handler and the system's start and stop.
 * PaintAndSave does the device work in between, so its drawing context goes out of scope before
 * the shutdown.
 */
#include "common/Canvas.h"

#include "common/Picture.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"

#include <cstdio>
#include <cstdlib>

namespace Vyr::Examples {

using namespace Devices;

namespace {

/// Prints the system's messages while it lives, and remembers whether there were any.
class Complaints : public Objects::IMessageHandler {
public:
    Complaints() { ObjModel::MessageHandler(this); }
    // Clears the handler rather than restoring an earlier one, so only one of these should live at
    // a time.
    ~Complaints() override { ObjModel::MessageHandler(nullptr); }

    bool Any() const { return mAny; }

private:
    void OnMessage(const Message& message) override {
        std::fprintf(stderr, "%s\n", Objects::ToUtf8(Describe(message).View()).c_str());
        mAny = true;
    }

    bool mAny = false;
};

bool PaintAndSave(const char* path, const vec2<int>& size, const vec4<float>& background,
                  const Painter& paint) {
    ACreationParameters parameters(nullptr, DeviceNames::GLCore());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    if (!device) {
        return false;
    }
    // Colour and depth have the same size and sample count, since they are bound together as one
    // framebuffer.
    ATarget* color =
        AcquireTarget(device, size.x, size.y, EFORMAT_R8G8B8A8_UNORM, EMultiSampleType::FourSamples);
    ATarget* depth = AcquireTarget(device, size.x, size.y, EFORMAT_D24S8, EMultiSampleType::FourSamples);
    if (!color || !depth) {
        return false;
    }
    const _Box2 viewport({}, vec2<float>(size));
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    context->BackgroundColor(background);

    device->BeginFrame();
    device->BeginScene();
    device->SetTargets(1, &color, depth);
    device->SetViewport(&viewport);
    device->ClearTargets(EClearFlags::All, background);
    // Set ahead of the painter, which therefore starts from this state.
    AcquireRenderState(device, Intern(L"MSAAFillCullBack"))->Activate(*context, false);
    paint(*context);
    device->EndScene();
    device->EndFrame();
    // Comes after EndFrame, when all the painter's drawing has been issued.
    return SavePicture(*color, path);
}

} // namespace

int PaintPicture(int argc, char** argv, const vec2<int>& size, const vec4<float>& background,
                 const Painter& paint) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return EXIT_FAILURE;
    }
    // Declared before the system starts and read after it stops, so that messages from start-up
    // and shutdown count too.
    const Complaints complaints;
    if (!Sys::Initialize()) {
        return EXIT_FAILURE;
    }
    // The result is kept rather than returned at once, so a failed painting still reaches the
    // shutdown.
    const bool saved = PaintAndSave(argv[1], size, background, paint);
    Sys::Shutdown();
    return saved && !complaints.Any() ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace Vyr::Examples
