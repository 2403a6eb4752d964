/*
 * Times reading a photometric file held in memory, with our IES reader and with a bare loop that
 * only converts the numbers. Both sides take the same generated text, so the ratio shows what the
 * reader adds to the number conversion. The text is built once, on first use, and shared by
 * reference.
 */
#include "Row.h"
#include "vyr/lights/IESData.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/UString.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Vyr::Bench {
namespace {

/// A measured-looking file of some 200 KB: every degree from the nadir to the zenith, every 2.5 degrees
/// around.
const std::string& PhotometricFile() {
    static const std::string text = [] {
        // Degrees 0 to 180 make 181 vertical angles, and 0 to 360 in steps of 2.5 make 145
        // horizontal ones. The header states these counts and the loops below write exactly that
        // many values, so they must change together.
        constexpr int kVertical = 181, kHorizontal = 145;
        std::string file = "IESNA:LM-63-2002\n[TEST] bench\n[MANUFAC] none\nTILT=NONE\n1 -1 1 " +
                           std::to_string(kVertical) + " " + std::to_string(kHorizontal) +
                           " 1 2 0 0 0\n1 1 100\n";
        for (int v = 0; v < kVertical; ++v) {
            // Ten values to a line: the break comes after 9, 19 and so on.
            file += std::to_string(v) + (v % 10 == 9 ? "\n" : " ");
        }
        file += "\n";
        for (int h = 0; h < kHorizontal; ++h) {
            file += Objects::GeneralText(h * 2.5) + (h % 10 == 9 ? "\n" : " ");
        }
        file += "\n";
        for (int h = 0; h < kHorizontal; ++h) {
            for (int v = 0; v < kVertical; ++v) {
                // The angle v is turned into radians. The second factor stays between 0.2 and 2.2,
                // so no value is negative. For v = 0 and h = 0 the result is 1000 * 1 * 1.2 =
                // 1200; at v = 60 the cube of one half brings it down to about 150.
                const double candela =
                    1000 * std::pow(std::abs(std::cos(v * 0.0174533)), 3) * (1.2 + std::sin(h * 0.1));
                file += Objects::GeneralText(std::round(candela * 100) / 100, 7) + (v % 10 == 9 ? "\n" : " ");
            }
            file += "\n";
        }
        return file;
    }();
    return text;
}

void ReadIESFile(benchmark::State& state) {
    const std::string& text = PhotometricFile();
    Objects::UString* name = Objects::Intern(L"bench.ies");
    Devices::IESFiler::FileStream stream;
    stream.Assign(name, text);
    for (auto _ : state) {
        // A new object each round, so nothing read before is reused.
        Devices::IESData data;
        benchmark::DoNotOptimize(data.Read(&stream));
        benchmark::DoNotOptimize(data.GetMaximumIntensity());
    }
    // This adds throughput to the report only. The row still compares time per iteration, as no
    // items are reported.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The numbers alone: split at the delimiters of the format and convert each, keeping nothing.
void ConvertNumbers(benchmark::State& state) {
    const std::string& text = PhotometricFile();
    // Starts after the line with TILT=, because the lines up to there hold words and not plain
    // numbers.
    const std::size_t start = text.find('\n', text.find("TILT=")) + 1;
    const auto delimiter = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ','; };
    for (auto _ : state) {
        double sum = 0;
        const char* at = text.data() + start;
        const char* end = text.data() + text.size();
        while (at < end) {
            while (at < end && delimiter(*at)) {
                ++at;
            }
            const char* token = at;
            while (at < end && !delimiter(*at)) {
                ++at;
            }
            double value = 0;
            // The file ends in delimiters, so the last round finds an empty token. The conversion
            // then fails and leaves value at 0, which adds nothing to the sum.
            std::from_chars(token, at, value);
            sum += value;
        }
        // Using the sum keeps the compiler from removing the conversions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const Row kIES("lights.ies", 2.0, ReadIESFile, ConvertNumbers);

} // namespace
} // namespace Vyr::Bench
