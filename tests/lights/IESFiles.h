#pragma once

// Photometric files written from a formula, so that what is read back can be compared with the formula.

#include "vyr/objects/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace Vyr::Test {

/// first, first + step, ..., last.
inline std::vector<double> Angles(double first, double last, double step) {
    std::vector<double> angles;
    const int count = static_cast<int>((last - first) / step + 0.5);
    for (int i = 0; i <= count; ++i) {
        angles.push_back(first + i * step);
    }
    return angles;
}

struct IESFile {
    int goniometer = 1; ///< 1 type C, 2 type B, 3 type A
    std::vector<double> vertical = Angles(0, 90, 10);
    std::vector<double> horizontal = {0};
    /// Candela at (vertical, horizontal) in degrees.
    std::function<double(double, double)> candela = [](double, double) { return 100.0; };
    int lamps = 1;
    double lumensPerLamp = -1;
    std::string tilt = "NONE";
    std::string header = "IESNA:LM-63-2002\n[TEST] generated\n";
    std::string separator = " ";
    std::string opening = "0 0 0";      ///< Width, length and height.
    std::string electrical = "1 1 100"; ///< Ballast factor, ballast-lamp factor and input watts.

    std::string Text() const {
        std::string text = header + "TILT=" + tilt + "\n";
        const auto add = [&](double value) { text += Objects::GeneralText(value) + separator; };
        text += std::to_string(lamps) + " " + Objects::GeneralText(lumensPerLamp) + " 1 " +
                std::to_string(vertical.size()) + " " + std::to_string(horizontal.size()) + " " +
                std::to_string(goniometer) + " 2 " + opening + "\n" + electrical + "\n";
        for (double v : vertical) {
            add(v);
        }
        text += "\n";
        for (double h : horizontal) {
            add(h);
        }
        text += "\n";
        for (double h : horizontal) {
            for (double v : vertical) {
                add(candela(v, h));
            }
            text += "\n";
        }
        return text;
    }
};

} // namespace Vyr::Test
