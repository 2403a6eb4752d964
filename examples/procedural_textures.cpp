// A contact sheet of the procedural textures. Each column is one texture function, baked once; the rows map
// it onto a plane, a box, a cylinder and a sphere, whose coordinates come from the four texturers.

#include "common/Canvas.h"
#include "common/Shapes.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/proctex/ProceduralTexture.h"
#include "vyr/proctex/functions/CellularTexture.h"
#include "vyr/proctex/functions/CheckerTexture.h"
#include "vyr/proctex/functions/GradientTexture.h"
#include "vyr/proctex/functions/ImageTexture.h"
#include "vyr/proctex/functions/MarbleTexture.h"
#include "vyr/proctex/functions/NoiseTexture.h"
#include "vyr/proctex/functions/PatternTexture.h"
#include "vyr/proctex/functions/SmokeTexture.h"
#include "vyr/proctex/functions/SpeckleTexture.h"
#include "vyr/proctex/functions/TileTexture.h"
#include "vyr/proctex/functions/WaveTexture.h"
#include "vyr/proctex/functions/WoodTexture.h"
#include "vyr/proctex/texturers/MeshTextureBox.h"
#include "vyr/proctex/texturers/MeshTextureCylinder.h"
#include "vyr/proctex/texturers/MeshTexturePlane.h"
#include "vyr/proctex/texturers/MeshTextureSphere.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

using namespace Vyr;
using namespace Vyr::Devices;
using namespace Vyr::Examples;

namespace {

// Bakes thirteen texture functions into images and draws each of them on four shapes, one column
// to a texture. SolidSwatches and PlaneSwatches build the functions, and Bake turns one into an
// effect that multiplies the image by the shade in the vertex colours. MappedShapes tessellates
// the shapes once and lets a texturer give each its coordinates, so the columns share the meshes.
// The image swatch reads its picture from a file, which therefore has to be written before
// PaintSheet starts and kept until it returns.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCellPixels = 140;
// The columns must match the seven solid and six plane swatches, and the rows the four shapes,
// because PaintSheet indexes both lists by these counts.
constexpr int kColumns = 13, kRows = 4;

ConstantTexture* Paint(float red, float green, float blue) {
    // Comes back without an owner; the caller hands it straight to a colour setter or to a Swatch.
    return new ConstantTexture({red, green, blue, 1});
}

/// A function, and how many units of it one copy of the texture shows.
struct Swatch {
    AutoPtr<ATextureFunction> function;
    float extent = 1;
};

std::vector<Swatch> SolidSwatches() {
    auto* wood = new WoodTexture;
    wood->RadialNoise(0.6f);

    auto* waves = new WaveTexture;
    waves->Color2(Paint(0, 0.25f, 0.55f));

    auto* clouds = new NoiseTexture;
    clouds->Type(NoiseTexture::EType::Fractal);
    clouds->Threshold(0.4f, 0.7f);
    clouds->Color1(Paint(0.2f, 0.45f, 0.9f));

    auto* fire = new SmokeTexture;
    fire->Power(0.8f);
    fire->Color1(Paint(0.45f, 0, 0));
    fire->Color2(Paint(1, 1, 0.2f));

    auto* cells = new CellularTexture;
    cells->Type(1);
    cells->Spread(0.2f);
    cells->Variation(40);
    cells->CellTexture(Paint(0.4f, 0.75f, 0.3f));

    return {{wood, 9}, {new MarbleTexture, 4},  {waves, 4}, {clouds, 5},
            {fire, 4}, {new SpeckleTexture, 2}, {cells, 5}};
}

std::vector<Swatch> PlaneSwatches(const std::filesystem::path& imageFile) {
    auto* checker = new CheckerTexture;
    checker->Soften(0.03f);

    auto* gradient = new GradientTexture;
    gradient->Type(GradientTexture::EType::Radial);
    gradient->NoiseAmount(0.25f);
    gradient->NoiseSize(3);
    gradient->AddFlag(0, {1, 0.95f, 0.5f, 1}, GradientTexture::EInterpolation::Linear);
    gradient->AddFlag(0.5f, {0.95f, 0.3f, 0.3f, 1}, GradientTexture::EInterpolation::Linear);
    gradient->AddFlag(1, {0.2f, 0.1f, 0.45f, 1}, GradientTexture::EInterpolation::Linear);

    // A colour can be any function.
    auto* clay = new SpeckleTexture;
    clay->Color1(Paint(0.3f, 0.05f, 0));
    clay->Color2(Paint(0.75f, 0.3f, 0.2f));
    auto* bricks = new TileTexture;
    bricks->TileColor(clay);
    bricks->GroutColor(Paint(0.8f, 0.8f, 0.75f));
    bricks->VerticalCount(8);
    bricks->LineShift(0);
    bricks->ColorVariance(0.6f);

    auto* honeycomb = new PatternTexture;
    honeycomb->Type(PatternTexture::Hexagons);
    honeycomb->PatternColor(Paint(0.35f, 0.2f, 0));
    honeycomb->BackgroundColor(Paint(1, 0.75f, 0.1f));

    auto* image = new ImageTexture;
    // The wide string is a temporary that ends with this statement, while the interned name lives
    // on.
    image->Filename(Intern(imageFile.wstring()));

    return {{checker}, {gradient}, {bricks}, {honeycomb, 6}, {image}, {Paint(0.1f, 0.6f, 0.6f)}};
}

/// Writes a letter F, which shows at a glance whether a mapping turns or mirrors it, as a Radiance file.
void WriteLetter(const std::filesystem::path& path) {
    constexpr std::string_view kRowsFromTop[] = {"........", "..####..", "..#.....", "..###...",
                                                 "..#.....", "..#.....", "..#.....", "........"};
    constexpr int kZoom = 8, kSide = 8 * kZoom;
    // Binary mode keeps line ends and pixel bytes as they are. The file is closed on return, so it
    // is complete before the image texture reads it.
    std::ofstream file(path, std::ios::binary);
    file << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << kSide << " +X " << kSide << '\n';
    for (int i = 0; i < kSide * kSide; ++i) {
        // The first division finds the pixel's row or column and the second undoes the zoom. Pixel
        // 528 is row 8, column 16, which is letter row 1, character 2: ink.
        const bool isInk = kRowsFromTop[i / kSide / kZoom][i % kSide / kZoom] == '#';
        file << (isInk ? "\xC0\x20\x20\x80" : "\xF8\xF4\xE8\x80"); // Red, green, blue and their exponent.
    }
}

AutoPtr<SolidEffectInstance> Bake(ADrawContext& context, const Swatch& swatch) {
    AVirtualDevice& device = context.VirtualDevice();
    ProceduralTextureData data(swatch.function, {256, 256, 1}, 0, false, EFORMAT_R8G8B8A8_UNORM);
    // The depth of the domain is zero, so a solid function is cut at z = 0. The wood spreads 9
    // units over 256 texels, about 28 texels to the unit.
    data.SetTextureDomain({}, {swatch.extent, swatch.extent, 0});
    mat4<float> mapping; // Not needed here: the texturers give coordinates in the texture's own unit square.
    const AutoPtr<TextureInstance> texture =
        TextureInstance::CreateFromRaster(context, BuildProceduralTexture(device, data, mapping),
                                          ETextureFilter::Linear, ETextureAddress::Wrap);

    // Texture rows run from the top, and the functions' v from the bottom.
    texture->Transform(Multiply(Translation({0, 1, 0, 0}), Scale({1, -1, 1})));

    const auto look = NewStockInstance<SolidEffectInstance>(device, L"Stock_Solid");
    look->Texture(texture);
    look->ColorSource(SolidEffect::ColorSource::VertexColors);
    return look;
}

/// The solid effect is unlit, so a light from the viewer's upper left goes into the vertex colours.
SurfacePoint Shaded(const vec3<float>& position, const vec3<float>& normal) {
    // With a unit normal the shade lies between 0.4 and 1. It is fixed in the shape's own space,
    // so the turn PaintSheet gives a shape turns its light as well.
    return {
        position, normal, {vec3(0.7f + 0.3f * Dot(normal, Normalize(vec3<float>(-0.5f, 0.6f, -0.7f)))), 1}};
}

SurfacePoint Card(float u, float v) {
    return Shaded({1.6f * u - 0.8f, 0.8f - 1.6f * v, 0}, {0, 0, -1});
}

SurfacePoint Ball(float u, float v) {
    // At u = 0 the ball faces +z, away from the eye, which hides the seam at the back; u = 0.5
    // faces the viewer. v runs from the top pole to the bottom one.
    const float around = 2 * kPi * u, down = kPi * v;
    const vec3<float> normal(-std::sin(around) * std::sin(down), std::cos(down),
                             std::cos(around) * std::sin(down));
    return Shaded(normal * 0.9f, normal);
}

/// The ball, pushed out towards the solid whose norm is given.
Surface Inflated(float (*norm)(const vec3<float>&)) {
    return [norm](float u, float v) {
        const vec3<float> direction = Ball(u, v).normal;
        const auto slope = [&](const vec3<float>& step) {
            return norm(direction + step) - norm(direction - step);
        };
        // Central differences of the norm. The division by twice the step is left out because
        // normalising removes any common factor, and the slope at the direction also holds at the
        // surface, since scaling a point does not turn the gradient of such a norm.
        const vec3<float> gradient(slope({0.01f, 0, 0}), slope({0, 0.01f, 0}), slope({0, 0, 0.01f}));
        // The norm must grow in proportion to its argument, so that this scaling lands on the
        // surface where it equals 0.62. For the box, direction (0.6, 0.8, 0) has a norm of about
        // 0.8 and ends near (0.465, 0.62, 0).
        return Shaded(direction * (0.62f / norm(direction)), Normalize(gradient));
    };
}

float RoundedMax(float a, float b) {
    // The twentieth root of a sum of twentieth powers, close to the larger value except where the
    // two are similar. Two ones give about 1.035, which draws the edges in slightly and keeps the
    // normals smooth across them.
    return std::pow(std::pow(std::abs(a), 20.0f) + std::pow(std::abs(b), 20.0f), 0.05f);
}

AutoPtr<SimpleMesh> Mapped(AVirtualDevice& device, const Surface& surface, AMeshTexturer& texturer) {
    const auto mesh = Tessellate(device, 160, 80, surface);
    // The mapping and domain must be set on the texturer by now, and its outputs are read after
    // ApplyTexture has run.
    texturer.Initialize(mesh->VertexBuffer(), mesh->IndexBuffer(), mesh->PrimitiveType());
    texturer.ApplyTexture();
    return new SimpleMesh(texturer.OutputType(), texturer.VertexOutput(), texturer.IndexOutput());
}

std::vector<AutoPtr<SimpleMesh>> MappedShapes(AVirtualDevice& device) {
    // The texturers' shapes stand along z in a right-handed space; ours along y in a left-handed one.
    const mat4<float> swapYAndZ({1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1});

    MeshTexturePlane plane;
    // Matches the extent of Card, as the 0.62 below matches the size Inflated gives its solids;
    // change them together.
    plane.SetDomain(vec3(-0.8f), vec3(0.8f));

    MeshTextureBox box;
    box.MappingTransform(swapYAndZ);
    box.SetDomain(vec3(-0.62f), vec3(0.62f));

    MeshTextureCylinder cylinder;
    cylinder.MappingTransform(swapYAndZ);
    cylinder.SetDomain(vec3(-0.62f), vec3(0.62f));
    cylinder.Cap(true);

    MeshTextureSphere sphere;
    sphere.MappingTransform(swapYAndZ);

    // The order is that of the rows, and PaintSheet picks the tilt by row number.
    return {
        Mapped(device, Card, plane),
        Mapped(device, Inflated([](const vec3<float>& p) { return RoundedMax(RoundedMax(p.x, p.y), p.z); }),
               box),
        Mapped(device, Inflated([](const vec3<float>& p) { return RoundedMax(std::hypot(p.x, p.z), p.y); }),
               cylinder),
        Mapped(device, Ball, sphere)};
}

void PaintSheet(ADrawContext& context, const std::filesystem::path& imageFile) {
    AVirtualDevice& device = context.VirtualDevice();
    std::vector<Swatch> swatches = SolidSwatches();
    std::ranges::copy(PlaneSwatches(imageFile), std::back_inserter(swatches));
    const auto shapes = MappedShapes(device);

    const ADevMatrix view = ADevMatrix::LookAtMatrix({0, 0, -5}, {}, {0, 1, 0});
    // The view is 26 by 8 units for 13 by 4 cells, so a cell is 2 units square and nothing is
    // stretched.
    const AutoPtr<ARenderCamera> camera = new ARenderCamera(
        new SharedMatrix(view),
        new SharedMatrix(ADevMatrix::ComputeOrthoProjection(2 * kColumns, 2 * kRows, 1, 9, true)));
    camera->Activate(context);

    const AutoPtr<RenderItem> item = new RenderItem;
    for (int column = 0; column < kColumns; ++column) {
        item->EffectInst(Bake(context, swatches[column]));
        for (int row = 0; row < kRows; ++row) {
            // The centre of the cell: columns run from x = -12 to 12 and rows from y = 3 down to
            // -3, in steps of 2.
            const vec4<int> place(2 * column + 1 - kColumns, kRows - 1 - 2 * row, 0, 0);
            // The card stays square to the eye; the others lean to show their tops, and the box
            // also turns to show a side. The right-hand factor acts first, so a shape turns about
            // its own centre before it moves to its cell.
            const mat4<float> turn =
                row == 0 ? Identity() : Multiply(RotationX(-0.45f), RotationY(row == 1 ? 0.55f : 0));
            item->RenderGeometry(shapes[row]);
            item->WorldMatrix(new SharedMatrix(Multiply(Translation(vec4<float>(place)), turn)));
            item->Draw(context, true);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return PaintPicture(argc, argv, vec2(kColumns, kRows) * kCellPixels, {0.16f, 0.17f, 0.2f, 1},
                        [&](ADrawContext& context) {
                            const std::filesystem::path letter = std::string(argv[1]) + ".letter.hdr";
                            WriteLetter(letter);
                            PaintSheet(context, letter);
                            // Has to wait for PaintSheet, because the image texture knows the file
                            // by name and needs it while its column is baked.
                            std::filesystem::remove(letter);
                        });
}
