/*
 * Fits the coefficients of a model function to measured points by damped least squares. Initialize
 * takes the data, the model and the choice of coefficients to fit; each call of Minimize then
 * tries one step, and the caller repeats it until satisfied. A negative lambda starts a fit, and a
 * lambda of 0 ends it by leaving the covariance. Between calls the state is split: the gradient
 * and the last chi-square stay in the object, while the coefficients, alpha and lambda stay with
 * the caller, who must pass them back unchanged.
 */
#include "vyr/textures/LevenbergMarquardt.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vyr::Devices {
namespace {

constexpr float kInitialLambda = 0.001f;
constexpr float kLambdaAfterSuccess = 0.1f;
constexpr float kLambdaAfterFailure = 10.0f;

struct Pivot {
    int row = -1;
    int column = -1;
};

/// The largest entry outside the rows and columns that are done; the last among equals.
Pivot FindPivot(int n, float** a, const std::vector<bool>& done) {
    // Since zeros pass the >= test too, the pivot keeps -1 only if no open entry compares at all,
    // as when they are NaN. The solver therefore checks for both a missing and a zero pivot.
    Pivot pivot;
    float largest = 0.0f;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            if (!done[row] && !done[column] && std::fabs(a[row][column]) >= largest) {
                largest = std::fabs(a[row][column]);
                pivot = {row, column};
            }
        }
    }
    return pivot;
}

/// Scales row `p` to a unit pivot and clears column `p` of the others, building the inverse in its place.
void Eliminate(int n, float** a, float* b, int p) {
    // Putting 1 in the pivot's place before scaling leaves its reciprocal there, which is the
    // entry of the inverse. For a single equation 4x = 8 the scale is 0.25, a becomes 0.25 and b
    // becomes 2.
    const float scale = 1.0f / std::exchange(a[p][p], 1.0f);
    for (int column = 0; column < n; ++column) {
        a[p][column] *= scale;
    }
    b[p] *= scale;

    for (int row = 0; row < n; ++row) {
        if (row == p) {
            continue;
        }
        // The same trick for the other rows: starting from 0, the entry in column p ends as minus
        // factor times the scaled pivot, which belongs to the inverse.
        const float factor = std::exchange(a[row][p], 0.0f);
        for (int column = 0; column < n; ++column) {
            a[row][column] -= a[p][column] * factor;
        }
        b[row] -= b[p] * factor;
    }
}

/// Solves a x = b with full pivoting, leaving the inverse in `a` and x in `b`.
void SolveGaussJordan(int n, float** a, float* b) {
    std::vector<bool> done(n);
    std::vector<Pivot> pivots;
    for (int step = 0; step < n; ++step) {
        const Pivot pivot = FindPivot(n, a, done);
        if (pivot.row < 0 || a[pivot.row][pivot.column] == 0.0f) {
            ObjModel::Error(L"singular matrix in gauss jordan");
            return;
        }
        // Moves the pivot onto the diagonal by exchanging the rows' contents, not their pointers,
        // so the caller's row pointers stay as they were. The right side must move along.
        if (pivot.row != pivot.column) {
            std::swap_ranges(a[pivot.row], a[pivot.row] + n, a[pivot.column]);
            std::swap(b[pivot.row], b[pivot.column]);
        }
        Eliminate(n, a, b, pivot.column);
        done[pivot.column] = true;
        pivots.push_back(pivot);
    }
    // The row exchanges have left the inverse with its columns permuted. Undoing them takes the
    // reverse order, as exchanges may overlap. The solution in b is already in order.
    for (auto pivot = pivots.rbegin(); pivot != pivots.rend(); ++pivot) {
        for (int row = 0; row < n; ++row) {
            std::swap(a[row][pivot->row], a[row][pivot->column]);
        }
    }
}

} // namespace

void LevenbergMarquardt::SumOfGaussians(float x, int coefficientCount, float* coefficients,
                                        float* derivatives, float* result) {
    *result = 0.0f;
    // Coefficients come in threes: height, centre and width. An incomplete group at the end is
    // skipped, and its derivatives are not written. The width must not be 0.
    for (int i = 0; i + 2 < coefficientCount; i += 3) {
        const float height = coefficients[i], centre = coefficients[i + 1], width = coefficients[i + 2];
        const float t = (x - centre) / width;
        const float bell = std::exp(-t * t);
        // This is the derivative by the centre; one more factor t gives that by the width. With
        // height 2, centre 0 and width 1, x = 0 gives a value of 2 and derivatives 1, 0 and 0.
        const float slope = 2.0f * height * bell * t / width;
        *result += height * bell;
        derivatives[i] = bell;
        derivatives[i + 1] = slope;
        derivatives[i + 2] = slope * t;
    }
}

LevenbergMarquardt::~LevenbergMarquardt() = default;

void LevenbergMarquardt::Initialize(int pointCount, float* x, float* y, float* sigma, int coefficientCount,
                                    int fitCount, int* map, Model model) {
    Release();
    mPointCount = pointCount;
    // The arrays are kept by pointer, not copied, so they must outlive the fit.
    mX = x;
    mY = y;
    mSigma = sigma;
    mCoefficientCount = std::max(coefficientCount, 0);
    mModel = model;
    // Needs mCoefficientCount to be set already, as the map is checked against it.
    CoeffMap(fitCount, map);
    for (std::vector<float>* work : {&mTrial, &mStep, &mGradient, &mDerivatives}) {
        work->resize(mCoefficientCount);
    }
}

void LevenbergMarquardt::Release() {
    mPointCount = mCoefficientCount = mFitCount = 0;
    mX = mY = mSigma = nullptr;
    mMap = nullptr;
    mMapIsValid = false;
    mModel = nullptr;
    for (std::vector<float>* work : {&mTrial, &mStep, &mGradient, &mDerivatives}) {
        *work = std::vector<float>();
    }
}

bool LevenbergMarquardt::CoeffMap(int fitCount, int* map) {
    mMap = map;
    // Without a map, a count of 0 or less selects all coefficients. With a map the count is taken
    // literally, so 0 fits none.
    mFitCount = map || fitCount > 0 ? fitCount : mCoefficientCount;
    // The range test comes first because CompleteMap reads that many entries.
    mMapIsValid = mFitCount >= 0 && mFitCount <= mCoefficientCount && (!map || CompleteMap());
    if (!mMapIsValid) {
        ObjModel::Warning(L"bad coeffmap");
    }
    return mMapIsValid;
}

bool LevenbergMarquardt::CompleteMap() {
    std::vector<bool> fitted(mCoefficientCount);
    for (int j = 0; j < mFitCount; ++j) {
        if (mMap[j] < 0 || mMap[j] >= mCoefficientCount || fitted[mMap[j]]) {
            return false;
        }
        fitted[mMap[j]] = true;
    }
    // Appends the coefficients held fixed to the caller's array, which needs room for all of them:
    // with five coefficients, {3, 1} becomes {3, 1, 0, 2, 4}. The refusal of duplicates above
    // keeps this from writing past the end.
    int next = mFitCount;
    for (int i = 0; i < mCoefficientCount; ++i) {
        if (!fitted[i]) {
            mMap[next++] = i;
        }
    }
    return true;
}

void LevenbergMarquardt::computeMarq(float* coefficients, float** alpha, float* beta, float* chiSquare) {
    for (int j = 0; j < mFitCount; ++j) {
        std::fill_n(alpha[j], mFitCount, 0.0f);
    }
    std::fill_n(beta, mFitCount, 0.0f);
    *chiSquare = 0.0f;

    for (int i = 0; i < mPointCount; ++i) {
        float modelled = 0.0f;
        mModel(mX[i], mCoefficientCount, coefficients, mDerivatives.data(), &modelled);
        // Each point counts by the inverse square of its sigma, which must not be 0. A residual of
        // 2 with sigma 0.5 adds 4 * 4 = 16 to chi-square.
        const float precision = 1.0f / (mSigma[i] * mSigma[i]);
        const float residual = mY[i] - modelled;
        for (int j = 0; j < mFitCount; ++j) {
            const float weight = mDerivatives[Fitted(j)] * precision;
            for (int k = 0; k <= j; ++k) {
                alpha[j][k] += weight * mDerivatives[Fitted(k)];
            }
            beta[j] += residual * weight;
        }
        *chiSquare += residual * residual * precision;
    }

    // Only the lower triangle was summed; the matrix is symmetric, so the rest is mirrored.
    for (int j = 1; j < mFitCount; ++j) {
        for (int k = 0; k < j; ++k) {
            alpha[k][j] = alpha[j][k];
        }
    }
}

void LevenbergMarquardt::Minimize(float* coefficients, float** covariance, float** alpha, float* chiSquare,
                                  float* lambda) {
    if (!mMapIsValid || !mModel) {
        return;
    }
    if (*lambda < 0.0f) {
        *lambda = kInitialLambda;
        computeMarq(coefficients, alpha, mGradient.data(), chiSquare);
        mPreviousChiSquare = *chiSquare;
    }

    for (int j = 0; j < mFitCount; ++j) {
        std::copy_n(alpha[j], mFitCount, covariance[j]);
        // Damping enlarges the diagonal: a small lambda gives nearly a Gauss-Newton step, a large
        // one a short step along the gradient.
        covariance[j][j] *= 1.0f + *lambda;
    }
    mStep = mGradient;
    SolveGaussJordan(mFitCount, covariance, mStep.data());
    // With no damping the solver has just left the plain inverse of alpha in covariance, so the
    // closing call stops before it touches the coefficients. Rows follow the order of the fitted
    // coefficients.
    if (*lambda == 0.0f) {
        return;
    }

    std::copy_n(coefficients, mCoefficientCount, mTrial.begin());
    for (int j = 0; j < mFitCount; ++j) {
        mTrial[Fitted(j)] += mStep[j];
    }
    // The covariance and the step are spent, and take the curvature and the gradient at the trial point.
    computeMarq(mTrial.data(), covariance, mStep.data(), chiSquare);

    // Only a real improvement is accepted: lambda goes from 0.001 to 0.0001 and the trial's values
    // become current. Otherwise, NaN included, lambda rises to 0.01, and the coefficients and
    // alpha stay for the next try.
    if (*chiSquare < mPreviousChiSquare) {
        *lambda *= kLambdaAfterSuccess;
        mPreviousChiSquare = *chiSquare;
        for (int j = 0; j < mFitCount; ++j) {
            std::copy_n(covariance[j], mFitCount, alpha[j]);
        }
        mGradient = mStep;
        std::copy(mTrial.begin(), mTrial.end(), coefficients);
    } else {
        *lambda *= kLambdaAfterFailure;
        *chiSquare = mPreviousChiSquare;
    }
}

} // namespace Vyr::Devices
