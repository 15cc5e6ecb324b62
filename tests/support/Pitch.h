// Fundamental frequency of a recorded note.
//
// Two steps: the time-domain periodicity (normalised cross-correlation) tells roughly where
// the fundamental lies, even when it is weak or missing; then the spectrum locates the lowest
// partial exactly. The second step matters for a piano, whose upper partials run sharp and pull
// the periodicity up by a percent or more.
#pragma once

#include <cstddef>

// Estimates the fundamental of x[0..n) sampled at rate, searching fmin..fmax.
// Returns 0 when n is too short for fmin or nothing repeats.
double estimatePitch(const float* x, std::size_t n, double rate, double fmin, double fmax);

// Only the first step: the shortest lag at which x repeats about as well as at any lag.
double periodicity(const float* x, std::size_t n, double rate, double fmin, double fmax);

// Frequency of MIDI key in equal temperament, A4 (key 69) = 440 Hz.
double keyFrequency(int key);
