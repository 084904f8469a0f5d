#include "shapes.h"

#include <cmath>
#include <functional>

namespace demogen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// exp(z^2) erfc(z); the asymptotic series where erfc underflows.
double Erfcx(double z) {
    if (z < 20) return std::exp(z * z) * std::erfc(z);
    const double z2 = z * z;
    return 1 / (z * std::sqrt(kPi)) * (1 - 1 / (2 * z2) + 3 / (4 * z2 * z2));
}

// Exponentially modified Gaussian of unit area, u = t - mu. Written with
// erfcx on the left flank so that it neither overflows nor loses its digits.
double Emg(double u, double sigma, double tau) {
    const double z = (sigma / tau - u / sigma) / std::sqrt(2.0);
    if (z < 0)  // the tail: erfc is near 2 and the exponent is moderate
        return 1 / (2 * tau) * std::exp(sigma * sigma / (2 * tau * tau) - u / tau) * std::erfc(z);
    return 1 / (2 * tau) * std::exp(-u * u / (2 * sigma * sigma)) * Erfcx(z);
}

// Maximum of a unimodal function on [a, b]: a fine scan, then golden section.
double ArgMax(const std::function<double(double)>& f, double a, double b) {
    const int steps = 20000;
    double best = a;
    for (int i = 0; i <= steps; ++i) {
        const double x = a + (b - a) * i / steps;
        if (f(x) > f(best)) best = x;
    }
    double lo = best - (b - a) / steps, hi = best + (b - a) / steps;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
        const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        if (f(x1) < f(x2))
            lo = x1;
        else
            hi = x2;
    }
    return (lo + hi) / 2;
}

// Where f crosses level between a (f(a) on one side) and b.
double Crossing(const std::function<double(double)>& f, double level, double a, double b) {
    const bool aBelow = f(a) < level;
    for (int i = 0; i < 200; ++i) {
        const double m = (a + b) / 2;
        if ((f(m) < level) == aBelow)
            a = m;
        else
            b = m;
    }
    return (a + b) / 2;
}

}  // namespace

TruePeak MakePeak(const PeakShape& shape) {
    TruePeak p;
    p.shape = shape;
    if (shape.tau <= 0) {
        p.mu = shape.apex;
        p.amount = shape.height;
        p.area = shape.height * shape.sigma * std::sqrt(2 * kPi);
        const double half = shape.sigma * std::sqrt(2 * std::log(100.0));
        p.start = shape.apex - half;
        p.end = shape.apex + half;
        return p;
    }
    const double s = shape.sigma, tau = shape.tau;
    auto unit = [&](double u) { return Emg(u, s, tau); };
    const double offset = ArgMax(unit, -2 * s, 2 * s + 3 * tau);  // apex - mu
    const double top = unit(offset);
    p.mu = shape.apex - offset;
    p.amount = shape.height / top;  // unit area times this is the area
    p.area = p.amount;
    p.start = p.mu + Crossing(unit, 0.01 * top, offset - 20 * s, offset);
    p.end = p.mu + Crossing(unit, 0.01 * top, offset, offset + 20 * s + 50 * tau);
    return p;
}

double PeakValue(const TruePeak& p, double t) {
    const double u = t - p.mu;
    if (p.shape.tau <= 0) {
        const double x = u / p.shape.sigma;
        return x * x > 1400 ? 0 : p.amount * std::exp(-x * x / 2);
    }
    if (u < -40 * p.shape.sigma) return 0;
    return p.amount * Emg(u, p.shape.sigma, p.shape.tau);
}

double Random::Uniform() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Normal() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += Uniform();
    return sum - 6;
}

}  // namespace demogen
