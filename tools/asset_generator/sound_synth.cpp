/*
 * Computes sounds as float samples and stores them as 16-bit mono WAV. The synth functions start
 * from a silent buffer of fixed length, fill it directly or by adding notes, and scale it to a
 * chosen peak at the end, so sums may exceed 1 until then. Wave phases are counted in whole
 * cycles, not radians, and only their fraction matters. The noise uses fixed seeds, so repeated
 * runs give the same samples.
 */
#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace kelvaro::tools {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

Samples silence(double seconds) {
    return Samples(static_cast<std::size_t>(seconds * SAMPLE_RATE), 0.0f);
}

// MIDI note 69 is A at 440 Hz, and twelve semitones double the frequency: note 57 gives 220 Hz.
double note_hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Runs from 1 at phase 0 through 0 at a quarter to -1 at a half and back.
double triangle(double phase) {
    const double p = phase - std::floor(phase);
    return 4.0 * std::abs(p - 0.5) - 1.0;
}

double square(double phase) {
    return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0;
}

void normalize(Samples& samples, float peak) {
    float highest = 0.0f;
    for (float s : samples)
        highest = std::max(highest, std::abs(s));
    // A silent buffer is left alone, since dividing by its peak of zero would fill it with NaN.
    if (highest > 0.0f) {
        for (float& s : samples)
            s = s / highest * peak;
    }
}

// Adds one note with a short attack and an exponential release, ending at silence.
void add_note(Samples& out, double start_s, double length_s, double hz, double gain,
              double (*wave)(double), double decay) {
    const auto start = static_cast<std::size_t>(start_s * SAMPLE_RATE);
    const auto length = static_cast<std::size_t>(length_s * SAMPLE_RATE);
    double phase = 0.0;
    // A note that runs past the end of the buffer is cut there; the buffer never grows.
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double attack = std::min(1.0, t / 0.01);
        // The last 20 ms fade out in a straight line, because the exponential alone never reaches
        // zero and would end in a click.
        const double tail = std::min(1.0, static_cast<double>(length - i) / (0.02 * SAMPLE_RATE));
        const double envelope = attack * tail * std::exp(-decay * t);
        // Added, not assigned, so overlapping notes mix.
        out[start + i] += static_cast<float>(gain * envelope * wave(phase));
        phase += hz / SAMPLE_RATE;
    }
}

}  // namespace

float Noise::next() {
    state_ = state_ * 1664525u + 1013904223u;
    // Takes 16 bits from the middle, because the lowest bits of such a generator repeat quickly. 0
    // maps to -1 and 65535 to 65535 / 32767.5 - 1 = 1.
    return static_cast<float>((state_ >> 8) & 0xFFFF) / 32767.5f - 1.0f;
}

Samples synth_shoot() {
    Samples out = silence(0.14);
    Noise noise(7);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double hz = 220.0 + 880.0 * std::exp(-t * 30.0);
        // The pitch falls from 1100 Hz towards 220, so the phase is summed step by step;
        // multiplying the current pitch by the time would bend it wrongly.
        phase += hz / SAMPLE_RATE;
        const double envelope = std::exp(-t * 28.0);
        out[i] = static_cast<float>(envelope * (0.6 * square(phase) + 0.5 * noise.next()));
    }
    normalize(out, 0.8f);
    return out;
}

Samples synth_explosion() {
    Samples out = silence(0.7);
    Noise noise(11);
    double low = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        // A one-pole low-pass whose cut-off falls: a bang that turns into a rumble.
        const double cutoff = 0.05 + 0.5 * std::exp(-t * 8.0);
        // Moves towards the new noise value by 55 percent at the start and by nearly 5 percent at
        // the end, which smooths it more and more.
        low += cutoff * (noise.next() - low);
        phase += (55.0 + 40.0 * std::exp(-t * 6.0)) / SAMPLE_RATE;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 5.5);
        out[i] = static_cast<float>(envelope * (0.9 * low + 0.4 * std::sin(TAU * phase)));
    }
    normalize(out, 0.9f);
    return out;
}

Samples synth_game_over() {
    Samples out = silence(1.6);
    const int melody[] = {67, 64, 60, 48};
    for (int i = 0; i < 4; ++i) {
        // The last note starts at 0.9 s and lasts 0.7, filling the 1.6 s buffer exactly. The
        // others stop 0.02 s before the next begins.
        add_note(out, i * 0.3, i == 3 ? 0.7 : 0.28, note_hz(melody[i]), 0.6, triangle, 2.0);
        add_note(out, i * 0.3, i == 3 ? 0.7 : 0.28, note_hz(melody[i] - 12), 0.3, square, 4.0);
    }
    normalize(out, 0.8f);
    return out;
}

Samples synth_menu_click() {
    Samples out = silence(0.05);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        out[i] = static_cast<float>(std::exp(-t * 120.0) * std::sin(TAU * 1500.0 * t));
    }
    normalize(out, 0.6f);
    return out;
}

Samples synth_background_track() {
    // At 112 beats per minute a beat lasts about 0.536 s, so 16 bars of 4 beats make about 34.3 s.
    constexpr double BEAT = 60.0 / 112.0;
    constexpr int BARS = 16;
    Samples out = silence(BARS * 4 * BEAT);
    // Am - F - C - G, twice through in two registers.
    const int roots[] = {57, 53, 48, 55};
    // Semitones from root to third: 3 makes the first chord minor, 4 makes the others major.
    const int thirds[] = {3, 4, 4, 4};
    for (int bar = 0; bar < BARS; ++bar) {
        const int root = roots[bar % 4];
        const double bar_start = bar * 4 * BEAT;
        for (int beat = 0; beat < 4; ++beat) {
            add_note(out, bar_start + beat * BEAT, BEAT * 0.9, note_hz(root - 24), 0.35, triangle,
                     3.0);
        }
        const int chord[] = {root, root + thirds[bar % 4], root + 7, root + 12};
        // From bar 8 on only the eighth notes rise by an octave; bass and held chords stay where
        // they are.
        const int lift = bar >= 8 ? 12 : 0;
        for (int step = 0; step < 8; ++step) {
            add_note(out, bar_start + step * BEAT / 2, BEAT / 2 * 0.85,
                     note_hz(chord[step % 4] + lift), 0.12, square, 6.0);
        }
        for (int voice : {0, 1, 2}) {
            add_note(out, bar_start, 4 * BEAT * 0.98, note_hz(chord[voice]), 0.07, triangle, 0.4);
        }
    }
    normalize(out, 0.7f);
    return out;
}

void write_wav(const std::filesystem::path& path, const Samples& samples) {
    // Binary mode matters on Windows, where text mode would insert a byte before each 0x0A in the
    // samples.
    std::ofstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    auto put32 = [&](std::uint32_t v) {
        // Shifting writes the low byte first on any machine, as WAV requires.
        const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                               static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        file.write(bytes, 4);
    };
    auto put16 = [&](std::uint16_t v) {
        const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        file.write(bytes, 2);
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36.
    put32(36 + data_bytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(SAMPLE_RATE);
    // Bytes per second: one channel of two bytes per sample.
    put32(SAMPLE_RATE * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(data_bytes);
    for (float s : samples) {
        // Clamped before the conversion, because a larger value would not fit 16 bits and would
        // turn into a loud crack. Full scale is 32767 both ways.
        const auto value =
            static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put16(static_cast<std::uint16_t>(value));
    }
}

}  // namespace kelvaro::tools
