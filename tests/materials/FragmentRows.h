#pragma once

// Runs a registered fragment's GLSL 3.0 text on the OpenGL device, one row of arguments per float pixel
// along x, for tests that check each row against a formula in double precision.

#include "support/FragmentSweep.h"
#include "support/PixelProbe.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>

namespace Vyr::Test {

using Values = std::vector<double>; ///< One argument's components.
using Args = std::vector<Values>;   ///< One row's arguments, in the function's order.
using Result = std::array<double, 4>;

/// A fragment, rows of its arguments, and the formula that gives each row's pixel in double precision.
struct FormulaCase {
    const char* fragment;
    std::vector<Args> rows;
    std::function<Result(const Args&)> formula;
};

/// Row r's pixel, at (r, 0), against the formula, within `tolerance` of the larger of 1 and the value.
inline void ExpectFormula(const FormulaCase& c, const Image& pixels, double tolerance) {
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        const Result expected = c.formula(c.rows[row]);
        const Color& got = pixels.At(static_cast<int>(row), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i])))
                << c.fragment << ", row " << row << ", component " << i;
        }
    }
}

/// The float nearest the value, in the shortest text that reads back as that float, always with a point or
/// an exponent so that GLSL takes it as a float.
inline std::string GlslNumber(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
    std::string out(text, end);
    return out.find_first_of(".e") == std::string::npos ? out + ".0" : out;
}

/// A bool, a float, or a constructor of the type's name on the values (vectors and matrices).
inline std::string GlslLiteral(Devices::EParameterType type, const Values& values) {
    if (type == Devices::EParameterType::Bool) {
        return values[0] != 0.0 ? "true" : "false";
    }
    if (type == Devices::EParameterType::Float) {
        return GlslNumber(values[0]);
    }
    std::string out = TypeName(type, nullptr, false) + "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i ? ", " : "") + GlslNumber(values[i]);
    }
    return out + ")";
}

/// The call's value as a vec4, by the fragment's result type.
inline std::string AsVec4(const FragmentText& text, const std::string& call) {
    return AsFloat4(call, text.resultType, nullptr, false);
}

class FragmentRows : public PictureTest {
protected:
    /// The literal of one argument of that type.
    using LiteralOf = std::function<std::string(Devices::EParameterType, const Values&)>;
    /// The vec4 that a pixel shows of the call's value.
    using ColorOf = std::function<std::string(const FragmentText&, const std::string& call)>;

    explicit FragmentRows(void (*registration)()) { registration(); }

    /// A `width` x `height` float picture of a pixel stage.
    Image Draw(const std::string& pixel, int width, int height = 1) {
        const Objects::AutoPtr<Devices::EffectInstance> instance = MakeInstance(PixelProbeEffect(pixel));
        const Objects::AutoPtr<Devices::ATarget> target =
            MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, height);
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    /// The GLSL 3.0 text of a registered fragment; the fixture keeps the fragment that its arguments name.
    FragmentText Text(const char* name) {
        const Objects::AutoPtr<Devices::ShadeFragment>& fragment =
            mFragments.emplace_back(Objects::ObjModel::Factory().CreateAs<Devices::ShadeFragment>(
                Objects::Intern(Objects::ToWide(name))));
        EXPECT_TRUE(fragment) << name;
        const auto* form = dynamic_cast<Devices::SourceImplementation*>(
            fragment->Implementation(Objects::Intern(L"VyrRenderer"), Objects::Intern(L"GLSL"), 3.0f, 0.0f));
        EXPECT_TRUE(form) << name;
        std::vector<FragmentText> texts = TextsOf(*fragment, *form);
        EXPECT_EQ(texts.size(), 1u) << name;
        return texts.front();
    }

    /// The fragment called on each row, row r in pixel (r, 0).
    Image Pixels(const char* name, const std::vector<Args>& rows, const LiteralOf& literal = GlslLiteral,
                 const ColorOf& color = AsVec4) {
        const FragmentText text = Text(name);
        std::string select;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::string> arguments;
            for (std::size_t i = 0; i < text.arguments.size(); ++i) {
                arguments.push_back(literal(text.arguments[i]->Type(), rows[r].at(i)));
            }
            select += "    if (row == " + std::to_string(r) +
                      ") ColorOut = " + color(text, CallOf(text, arguments)) + ";\n";
        }
        return Draw(text.functions + "void main() {\n    int row = int(gl_FragCoord.x);\n" + select + "}\n",
                    static_cast<int>(rows.size()));
    }

    /// The integral over the hemisphere around z of `integrand`, a GLSL float of `theta` (from z), `phi` and
    /// what `setup` declares of them, taken at the middle of each of thetaSteps x phiSteps cells of a float
    /// picture. `integrand` carries the area's sin(theta).
    double HemisphereIntegral(const std::string& functions, const std::string& setup,
                              const std::string& integrand, int thetaSteps, int phiSteps) {
        const double dTheta = std::numbers::pi / 2 / thetaSteps, dPhi = 2 * std::numbers::pi / phiSteps;
        const std::string pixel = functions +
                                  "void main() {\n"
                                  "    float theta = gl_FragCoord.x * " +
                                  GlslNumber(dTheta) + ";\n    float phi = gl_FragCoord.y * " +
                                  GlslNumber(dPhi) + ";\n" + setup + "    ColorOut = vec4(" + integrand +
                                  ", 0.0, 0.0, 0.0);\n}\n";
        const Image pixels = Draw(pixel, thetaSteps, phiSteps);
        double sum = 0.0;
        for (int y = 0; y < phiSteps; ++y) {
            for (int x = 0; x < thetaSteps; ++x) {
                sum += pixels.At(x, y)[0];
            }
        }
        return sum * dTheta * dPhi;
    }

    std::vector<Objects::AutoPtr<Devices::ShadeFragment>> mFragments;
};

} // namespace Vyr::Test
