#pragma once
// Frequency and level measurements for audio tests: tests assert on what a buffer sounds
// like (its dominant tone, a tone's share of the energy, its level), never on exact samples.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct ToneReport {
    double frequency = 0;   // dominant frequency in Hz, 0 for silence
    double levelDb = -200;  // RMS level in dBFS (full-scale sine = -3 dB)
};

// Mono view of interleaved 16-bit samples: channel `channel`, or the mean when channel < 0.
std::vector<float> toMono(const int16_t *samples, size_t frames, int channels, int channel = -1);

// RMS level in dBFS of the samples (-200 for digital silence).
double rmsDb(const std::vector<float> &mono);

// Power of one frequency (Goertzel), normalised so a full-scale sine gives ~0.5.
double tonePower(const std::vector<float> &mono, double sampleRate, double frequency);

// Share (0..1) of the signal's energy within +-bandHz of `frequency`.
double toneShare(const std::vector<float> &mono, double sampleRate, double frequency,
                 double bandHz = 30);

// The strongest frequency (FFT peak with interpolation) and the RMS level.
ToneReport analyse(const std::vector<float> &mono, double sampleRate);

// Where a steady tone of `frequency` breaks: its phase steps (a block dropped or repeated)
// or its level falls (a block zeroed). Returns the first frame of each break; a slow,
// steady drift of the phase (clocks a little apart) is no break. Meant for a signal that
// carries the tone throughout.
// `phaseTolerance` (radians per 512 frames beyond the steady drift) is what a phase may move
// without counting as a break.
std::vector<size_t> phaseJumps(const std::vector<float> &mono, double sampleRate,
                               double frequency, double phaseTolerance = 0.05);

// Interleaved 16-bit sine, for feeding code under test.
std::vector<int16_t> makeSine(double frequency, double amplitude, size_t frames, int channels,
                              double sampleRate = 44100, size_t startFrame = 0);

} // namespace testsupport
