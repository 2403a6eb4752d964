#include "support/Messages.h"
#include "vyr/textures/LevenbergMarquardt.h"

#include <gmock/gmock.h>

#include <array>
#include <limits>
#include <span>

namespace Vyr::Test {
namespace {

using Devices::LevenbergMarquardt;
using testing::ElementsAre;
using testing::FloatNear;

/// Samples of one Gaussian peak, and what a fitter keeps between its steps.
class Fitter : public testing::Test {
protected:
    Fitter() {
        for (int i = 0; i < kPoints; ++i) {
            mX[i] = 0.25f * i;
            mY[i] = 3.0f * std::exp(-std::pow((mX[i] - 2.5f) / 1.2f, 2.0f));
            // Unequal deviations, so that the weight of each point shows in every step.
            mSigma[i] = 0.3f + 0.05f * i;
        }
    }

    void Start(int fitCount, int* map) {
        mFitter.Initialize(kPoints, mX.data(), mY.data(), mSigma.data(), 3, fitCount, map,
                           LevenbergMarquardt::SumOfGaussians);
    }

    void Step(int count = 1) {
        float* covariance[] = {mCovariance[0], mCovariance[1], mCovariance[2]};
        float* alpha[] = {mAlpha[0], mAlpha[1], mAlpha[2]};
        while (count-- > 0) {
            mFitter.Minimize(mCoefficients.data(), covariance, alpha, &mChiSquare, &mLambda);
        }
    }

    static constexpr int kPoints = 20;
    std::array<float, kPoints> mX, mY, mSigma;
    std::array<float, 3> mCoefficients{1.0f, 2.0f, 2.0f};
    float mCovariance[3][3] = {}, mAlpha[3][3] = {};
    float mChiSquare = 0.0f, mLambda = -1.0f;
    LevenbergMarquardt mFitter;
    MessageLog mLog;
};

// The model sums its bells afresh, whatever the result held before.
TEST(SumOfGaussians, SumsEachBellAndItsSlopes) {
    float coefficients[] = {3, 2.5f, 1.2f, 1, 0, 2}, derivatives[6] = {}, result = 99;
    LevenbergMarquardt::SumOfGaussians(1.5f, 6, coefficients, derivatives, &result);
    const float first = std::exp(-std::pow(1.0f / 1.2f, 2.0f)), second = std::exp(-std::pow(0.75f, 2.0f));
    EXPECT_NEAR(result, 3 * first + second, 1e-5f);
    EXPECT_NEAR(derivatives[0], first, 1e-6f);
    EXPECT_NEAR(derivatives[3], second, 1e-6f);

    // A bell without its width is left out.
    float partial[6] = {};
    LevenbergMarquardt::SumOfGaussians(1.5f, 5, coefficients, partial, &result);
    EXPECT_NEAR(result, 3 * first, 1e-5f);
    EXPECT_THAT(std::span(partial).last(3), testing::Each(0.0f));
}

TEST_F(Fitter, FindsThePeakAndItsCovariance) {
    Start(0, nullptr);
    Step(15);
    EXPECT_THAT(mCoefficients,
                ElementsAre(FloatNear(3.0f, 1e-4f), FloatNear(2.5f, 1e-4f), FloatNear(1.2f, 1e-4f)));

    mLambda = 0.0f;
    Step();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float product = 0.0f;
            for (int k = 0; k < 3; ++k) {
                product += mCovariance[i][k] * mAlpha[k][j];
            }
            EXPECT_NEAR(product, i == j, 1e-4f);
        }
    }
}

// A step that lowers the chi-square is taken and trusts the model ten times more; one that does not is
// refused and trusts it ten times less.
TEST_F(Fitter, EachStepTrustsTheModelByHowTheLastOneWent) {
    Start(0, nullptr);
    float lambda = 0.001f;
    int taken = 0;
    for (int step = 0; step < 15; ++step) {
        const std::array<float, 3> before = mCoefficients;
        Step();
        const bool wasTaken = mCoefficients != before;
        taken += wasTaken;
        lambda *= wasTaken ? 0.1f : 10.0f;
        EXPECT_FLOAT_EQ(mLambda, lambda) << step;
    }
    EXPECT_GT(taken, 0);
}

// Each trial point solves (alpha + lambda diag alpha) d = beta at the point reached so far, also after a
// refused trial: computed here afresh in double precision, from the model's own derivatives.
TEST_F(Fitter, EachTrialSolvesTheDampedSystemAtThePointReached) {
    const auto trial = [&](const std::array<float, 3>& at, double lambda) {
        double alpha[3][3] = {}, beta[3] = {};
        for (int i = 0; i < kPoints; ++i) {
            const double t = (mX[i] - at[1]) / at[2], bell = std::exp(-t * t);
            const double slope = 2 * at[0] * bell * t / at[2];
            const double derivatives[] = {bell, slope, slope * t};
            const double precision = 1 / (mSigma[i] * mSigma[i]);
            for (int j = 0; j < 3; ++j) {
                beta[j] += (mY[i] - at[0] * bell) * derivatives[j] * precision;
                for (int k = 0; k < 3; ++k) {
                    alpha[j][k] += derivatives[j] * derivatives[k] * precision;
                }
            }
        }
        for (int j = 0; j < 3; ++j) {
            alpha[j][j] *= 1 + lambda;
        }
        // Cramer's rule: the determinant with column `j` replaced by beta, over the determinant.
        const auto determinant = [&](int replaced) {
            double m[3][3];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    m[r][c] = c == replaced ? beta[r] : alpha[r][c];
                }
            }
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        std::array<double, 3> moved;
        for (int j = 0; j < 3; ++j) {
            moved[j] = at[j] + determinant(j) / determinant(-1);
        }
        return moved;
    };
    Start(0, nullptr);
    int refused = 0, takenAfterRefusal = 0;
    bool lastRefused = false;
    for (int step = 0; step < 12; ++step) {
        const std::array<float, 3> before = mCoefficients;
        const std::array<double, 3> expected = trial(before, step == 0 ? 0.001 : mLambda);
        Step();
        if (mCoefficients == before) {
            ++refused;
            lastRefused = true;
            continue;
        }
        takenAfterRefusal += lastRefused;
        lastRefused = false;
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(mCoefficients[j], expected[j], 1e-4 * std::abs(expected[j])) << step << ", " << j;
        }
        double chiSquare = 0;
        for (int i = 0; i < kPoints; ++i) {
            const double t = (mX[i] - mCoefficients[1]) / mCoefficients[2];
            chiSquare += std::pow((mY[i] - mCoefficients[0] * std::exp(-t * t)) / mSigma[i], 2);
        }
        EXPECT_NEAR(mChiSquare, chiSquare, 1e-3 * chiSquare + 1e-6) << step;
    }
    EXPECT_GT(takenAfterRefusal, 0) << refused << " refused";
}

TEST_F(Fitter, MovesOnlyTheMappedCoefficients) {
    int map[4] = {2, 0, -1, 9}; // The last is past the coefficients, and stays as it is.
    mCoefficients = {2.0f, 2.5f, 1.0f};
    Start(2, map);
    Step(15);
    EXPECT_THAT(map, ElementsAre(2, 0, 1, 9));
    EXPECT_THAT(mCoefficients, ElementsAre(FloatNear(3.0f, 1e-4f), 2.5f, FloatNear(1.2f, 1e-4f)));

    // Without a map, a count fits the first ones.
    mCoefficients = {2.0f, 2.0f, 1.2f};
    mLambda = -1.0f;
    Start(2, nullptr);
    EXPECT_EQ(std::pair(mFitter.CountToFit(), mFitter.CoeffMap()), std::pair(2, static_cast<int*>(nullptr)));
    Step(15);
    EXPECT_THAT(mCoefficients, ElementsAre(FloatNear(3.0f, 1e-4f), FloatNear(2.5f, 1e-4f), 1.2f));

    // A count of none fits every coefficient there is, and a model without any has none to fit.
    for (const auto& [coefficients, fitted] : {std::pair(3, 3), std::pair(0, 0), std::pair(-2, 0)}) {
        mFitter.Initialize(kPoints, mX.data(), mY.data(), mSigma.data(), coefficients, 0, nullptr,
                           LevenbergMarquardt::SumOfGaussians);
        EXPECT_EQ(mFitter.CountToFit(), fitted) << coefficients << " coefficients";
    }
}

TEST_F(Fitter, RefusesABadMapAndReportsASingularSystem) {
    for (std::array<int, 3> map : {std::array{2, 2, 9}, std::array{0, 3, 9}, std::array{-1, 0, 9}}) {
        Start(2, map.data());
        Step();
        EXPECT_THAT(mLog.Take(), ElementsAre("bad coeffmap"));
        EXPECT_EQ(map[2], 9);
        EXPECT_EQ(mLambda, -1.0f);
    }

    mCoefficients[0] = 0.0f; // A peak without height says nothing about its place.
    Start(0, nullptr);
    Step();
    EXPECT_THAT(mLog.Take(), ElementsAre("singular matrix in gauss jordan"));

    // A sample without a deviation leaves no entry to pivot on.
    mCoefficients[0] = 1.0f;
    mSigma[0] = std::numeric_limits<float>::quiet_NaN();
    mLambda = -1.0f;
    Start(0, nullptr);
    Step();
    EXPECT_THAT(mLog.Take(), ElementsAre("singular matrix in gauss jordan"));

    // A released fitter has no model to step, whatever map it takes afterwards.
    mFitter.Release();
    EXPECT_TRUE(mFitter.CoeffMap(0, nullptr));
    mLambda = -1.0f;
    Step();
    EXPECT_EQ(mLambda, -1.0f);
}

} // namespace
} // namespace Vyr::Test
