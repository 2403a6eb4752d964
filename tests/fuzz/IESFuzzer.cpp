#include "fuzz/FuzzTarget.h"
#include "lights/IESFiles.h"
#include "vyr/lights/IESData.h"
#include "vyr/objects/UString.h"

#include <cstdlib>
#include <limits>

namespace Vyr::Fuzz {

void ReadInput(std::string_view input) {
    Devices::IESFiler::FileStream stream;
    if (!stream.Open(Objects::Intern(AsFile(input)))) {
        return;
    }
    Devices::IESData data;
    if (!data.Read(&stream)) {
        return;
    }
    const Devices::IESData copy(data);
    double sum = copy.GetMaximumIntensity() + static_cast<int>(copy.GetLuminousOpening());
    // Every sample becomes a float texel: it must be a candela that a float holds, never negative.
    const auto check = [&](double sample) {
        if (!(sample >= 0 && sample <= std::numeric_limits<float>::max())) {
            std::abort();
        }
        sum += sample;
    };
    // Directions over the whole sphere, in the ranges of every goniometer type.
    for (double v = -100; v <= 190; v += 7.5) {
        for (double h = -200; h <= 380; h += 12.5) {
            check(data.SampleDataAxisSymmetry(v));
            check(data.SampleDataNoSymmetry(v, h));
            check(data.SampleDataSingleSymmetryTypeC(v, h));
            check(data.SampleDataSingleSymmetryTypeAB(v, h));
            check(data.SampleDataDoubleSymmetry(v, h));
            for (int symmetry = 0; symmetry < 4; ++symmetry) {
                check(data.SampleData(v, h, static_cast<Devices::Symmetry>(symmetry)));
            }
        }
    }
    volatile double keep = sum;
    (void)keep;
}

std::vector<std::string> Seeds() {
    Test::IESFile axial;
    Test::IESFile quadrant;
    quadrant.horizontal = Test::Angles(0, 90, 22.5);
    quadrant.tilt = "INCLUDE\n1 3\n0 45 90\n1 0.9 0.8";
    Test::IESFile typeB;
    typeB.goniometer = 2;
    typeB.vertical = Test::Angles(-90, 90, 30);
    typeB.horizontal = Test::Angles(-90, 90, 45);
    typeB.candela = [](double v, double h) { return 100 + v - h; };
    // Values at float's limit, two up and two down, around angles that do not rise.
    Test::IESFile extreme;
    extreme.vertical = {0, 10, 5, 40, 40, 90};
    extreme.horizontal = Test::Angles(0, 90, 30);
    extreme.candela = [](double v, double) { return static_cast<int>(v / 10) % 4 < 2 ? 3.4e38 : -3.4e38; };
    return {axial.Text(), quadrant.Text(), typeB.Text(), extreme.Text()};
}

} // namespace Vyr::Fuzz
