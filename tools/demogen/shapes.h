// Noiseless peak shapes of the demo chromatograms and their exact figures.
#pragma once

#include <cstdint>
#include <string>

namespace demogen {

// One true peak, given by where its apex lies and how high it is; the shape
// parameters that produce that apex and height are derived by MakePeak.
struct PeakShape {
    std::string substance;  // UTF-8
    double apex;            // s, from the first raw sample
    double height;          // mV above the baseline
    double sigma;           // s, width of the Gaussian part
    double tau = 0;         // s, exponential tail; 0 for a plain Gaussian
    std::string note;       // UTF-8, for the truth table
};

struct TruePeak {
    PeakShape shape;
    double mu = 0;      // centre of the Gaussian part
    double amount = 0;  // scale of the unit-area shape (EMG) or the height
    double area = 0;    // mV.s, analytic
    double start = 0;   // s, rises above 1 % of the height
    double end = 0;     // s, falls below 1 % of the height
};

TruePeak MakePeak(const PeakShape& shape);

// Value of the noiseless peak at time t (s), mV.
double PeakValue(const TruePeak& peak, double t);

// Deterministic generator of our own (xorshift64*), so the files come out
// byte for byte the same on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    double Uniform();  // [0, 1)
    // Approximately normal, mean 0, deviation 1: the sum of twelve uniforms
    // less 6, which needs no library function whose last bit could vary.
    double Normal();

  private:
    std::uint64_t state_;
};

}  // namespace demogen
