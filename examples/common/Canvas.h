#pragma once

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <functional>

namespace Vyr::Examples {

/// Draws one scene. The whole picture is the viewport, and is cleared to the context's background colour.
using Painter = std::function<void(Devices::ADrawContext& context)>;

/// All of an example's `main`: starts the system and the OpenGL device, has `paint` draw into a multisampled
/// picture, saves that under the name on the command line and shuts down. Answers the exit status, which is a
/// failure too when the system reported an error or a warning. first_picture.cpp spells these steps out.
int PaintPicture(int argc, char** argv, const vec2<int>& size, const vec4<float>& background,
                 const Painter& paint);

/// A new instance of a stock effect, whose instances are of that class.
template <class Instance>
Objects::AutoPtr<Instance> NewStockInstance(Devices::AVirtualDevice& device, const wchar_t* stockName) {
    return Objects::InterfaceCast<Instance>(
        device.Caches().Effects().Acquire(Objects::Intern(stockName))->NewInstance());
}

} // namespace Vyr::Examples
