#pragma once

#include "vyr/foundation/Fwd.h"

#include <vector>

namespace Vyr::Devices {

/// Fits the coefficients of a model to data points by non-linear least squares (Marquardt, "An algorithm for
/// least-squares estimation of nonlinear parameters", 1963). The caller takes one step at a time and decides
/// when to stop. The caller's arrays must outlive their use here.
class VYR_DEVICES_API LevenbergMarquardt {
public:
    /// Stores the model's value at `x` in `result`, and its derivative by each coefficient in `derivatives`.
    using Model = void (*)(float x, int coefficientCount, float* coefficients, float* derivatives,
                           float* result);

    /// A model: one peak B exp(-((x - E) / G)^2) for each three coefficients B, E, G.
    static void SumOfGaussians(float x, int coefficientCount, float* coefficients, float* derivatives,
                               float* result);

    virtual ~LevenbergMarquardt();

    /// `sigma` holds the standard deviation of each point; `fitCount` and `map` go to `CoeffMap`.
    void Initialize(int pointCount, float* x, float* y, float* sigma, int coefficientCount, int fitCount,
                    int* map, Model model);
    void Release();

    /// Chooses the coefficients to fit: those that the first `fitCount` entries of `map` name. The map has
    /// one entry per coefficient, and the others are written after them. Without a map the first `fitCount`
    /// are fitted, or all when that is not positive. A bad map is a warning and disables `Minimize`.
    bool CoeffMap(int fitCount, int* map);
    int* CoeffMap() const { return mMap; }
    int CountToFit() const { return mFitCount; }

    /// Takes one step. Pass a negative `lambda` the first time, and leave every argument as it comes back
    /// between steps. A last call with `lambda` 0 leaves the covariance of the fitted coefficients.
    /// Both matrices are `CountToFit` rows of as many floats.
    void Minimize(float* coefficients, float** covariance, float** alpha, float* chiSquare, float* lambda);

protected:
    /// Computes the curvature matrix, the gradient and chi-square at `coefficients`.
    void computeMarq(float* coefficients, float** alpha, float* beta, float* chiSquare);

private:
    int Fitted(int j) const { return mMap ? mMap[j] : j; }
    bool CompleteMap();

    int mPointCount = 0;
    float* mX = nullptr;
    float* mY = nullptr;
    float* mSigma = nullptr;
    int mCoefficientCount = 0;
    int mFitCount = 0;
    int* mMap = nullptr;
    bool mMapIsValid = false;
    Model mModel = nullptr;
    std::vector<float> mTrial;
    std::vector<float> mStep;
    std::vector<float> mGradient;
    std::vector<float> mDerivatives;
    float mPreviousChiSquare = -1.0f;
};

} // namespace Vyr::Devices
