// A contact sheet of the materials whose effects are generated from their settings: matte and glossy
// advanced materials, a glazing, a metal and a layered material, and wood, under no light but their
// surroundings' (the top row), under one white light (the second row), under eight lights of many colours
// from all around, in one pass (the third row), and under twenty such lights, drawn in unlimited-light mode
// in passes of eight, eight and four (the bottom row).

#include "common/Canvas.h"
#include "common/MaterialSheet.h"

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

int main(int argc, char** argv) {
    constexpr int kRows = 4;
    return PaintPicture(
        argc, argv,
        {MaterialSheet::kMaterials * MaterialSheet::kCellPixels, kRows * MaterialSheet::kCellPixels},
        vec4<float>(0.16f, 0.17f, 0.2f, 1), [](ADrawContext& context) {
            MaterialSheet sheet(context.VirtualDevice(), kRows);
            sheet.DrawRow(context, 0, {});
            sheet.DrawRow(context, 1, MaterialSheet::KeyLight());
            sheet.DrawRow(context, 2, MaterialSheet::ColoredLights(8, 0.4f));
            sheet.DrawRow(context, 3, MaterialSheet::ColoredLights(20, 0.16f),
                          MaterialSheet::LightMode::UnlimitedLight);
        });
}
