#include "sound_maker.h"

#include <algorithm>

#include "util/file_io.h"

namespace sample {

namespace {

const double PI = 3.14159265358979323846;
const uint32_t RATE = 22050;

// A sine of our own: the same bytes on every machine, whatever its maths
// library rounds.
double Sine(double x)
{
    const double turn = 2.0 * PI;
    x -= turn * static_cast<double>(static_cast<long long>(x / turn));
    if (x > PI) x -= turn;
    if (x < -PI) x += turn;
    if (x > PI / 2) x = PI - x;
    if (x < -PI / 2) x = -PI - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 7; ++n) {
        term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(std::vector<uint8_t>& out, const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(*text ? *text++ : 0));
}

// Samples from -1 to 1 as an 8-bit mono WAV file.
std::vector<uint8_t> Wav(const std::vector<double>& samples)
{
    const uint32_t size = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    PutText(out, "RIFF", 4);
    Put32(out, 36 + size + (size & 1));
    PutText(out, "WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, RATE);
    Put32(out, RATE);  // bytes a second
    Put16(out, 1);     // bytes a frame
    Put16(out, 8);     // bits
    PutText(out, "data", 4);
    Put32(out, size);
    for (const double s : samples) {
        const double clamped = std::clamp(s, -1.0, 1.0);
        out.push_back(static_cast<uint8_t>(128 + static_cast<int>(clamped * 127.0 + (clamped < 0 ? -0.5 : 0.5))));
    }
    if (size & 1) out.push_back(0);
    return out;
}

// A short tone: `partials` frequencies, each at half the loudness of the one
// before, a 2 ms attack, then a decay by `decay` a sample.
std::vector<double> Tone(double seconds, std::vector<double> partials, double level, double decay)
{
    const size_t count = static_cast<size_t>(seconds * RATE);
    const size_t attack = RATE / 500;
    std::vector<double> out(count);
    double envelope = level;
    for (size_t i = 0; i < count; ++i) {
        double s = 0, weight = 1;
        for (const double f : partials) {
            s += weight * Sine(2.0 * PI * f * static_cast<double>(i) / RATE);
            weight *= 0.5;
        }
        const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
        out[i] = s * envelope * rise;
        if (i >= attack) envelope *= decay;
    }
    return out;
}

// A rising sweep that swells and fades.
std::vector<double> Sweep(double seconds, double from, double to, double level)
{
    const size_t count = static_cast<size_t>(seconds * RATE);
    std::vector<double> out(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        phase += 2.0 * PI * (from + (to - from) * t) / RATE;
        out[i] = level * Sine(PI * t) * (Sine(phase) + 0.3 * Sine(2.0 * phase));
    }
    return out;
}

// ---------------------------------------------------------------- the tune
// A four-channel module ("M.K."): 31 instrument headers, an order list, 64-row
// patterns of four bytes a note, then the instruments' signed 8-bit data.

struct Instrument {
    const char* name;
    std::vector<int8_t> data;
    uint8_t volume;  // 0 to 64
    bool loop;
};

void PutBig16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// One cycle of `shape`, `size` bytes.
template <class Shape>
std::vector<int8_t> Cycle(size_t size, Shape shape)
{
    std::vector<int8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<int8_t>(shape(static_cast<double>(i) / size));
    return out;
}

// Periods of the notes C to B of the module's octaves 1 to 3.
const uint16_t PERIODS[3][12] = {{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
                                 {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
                                 {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113}};

// A note: its semitone from C of octave 1 (0 to 35), the instrument from 1,
// and a volume effect (0 to 64; -1 for the instrument's own).
struct Note {
    int semitone = -1;
    int instrument = 0;
    int volume = -1;
};

void PutNote(std::vector<uint8_t>& out, const Note& note)
{
    const uint16_t period = note.semitone < 0 ? 0 : PERIODS[note.semitone / 12][note.semitone % 12];
    const int effect = note.volume < 0 ? 0 : 0xC;
    const int parameter = note.volume < 0 ? 0 : note.volume;
    out.push_back(static_cast<uint8_t>((note.instrument & 0xF0) | (period >> 8)));
    out.push_back(static_cast<uint8_t>(period & 0xFF));
    out.push_back(static_cast<uint8_t>(((note.instrument & 0x0F) << 4) | effect));
    out.push_back(static_cast<uint8_t>(parameter));
}

std::vector<uint8_t> Tune()
{
    std::vector<Instrument> instruments;
    // A soft square for the melody.
    instruments.push_back({"lead", Cycle(32, [](double t) { return t < 0.5 ? 40 : -40; }), 40, true});
    // A triangle for the bass.
    instruments.push_back(
        {"bass", Cycle(32, [](double t) { return t < 0.5 ? -100 + 400 * t : 300 - 400 * t; }), 56, true});
    // A short burst of noise for the hats.
    std::vector<int8_t> noise(384);
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < noise.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const int fade = static_cast<int>(noise.size() - i);
        noise[i] = static_cast<int8_t>(static_cast<int>(x % 101 - 50) * fade / static_cast<int>(noise.size()));
    }
    instruments.push_back({"hat", noise, 24, false});

    // C, A minor, F and G: a root and the three notes of each chord.
    const int roots[4] = {0, 9, 5, 7};
    const int chords[4][3] = {{0, 4, 7}, {9, 12, 16}, {5, 9, 12}, {7, 11, 14}};
    // The melody's steps through the chord, two patterns' worth.
    const int steps[2][8] = {{0, 1, 2, 1, 0, 2, 1, 2}, {2, 1, 0, 1, 2, 0, 1, 0}};
    const int patterns = 2;
    std::vector<uint8_t> out;
    PutText(out, "tarvik sample theme", 20);
    for (int i = 0; i < 31; ++i) {
        if (i < static_cast<int>(instruments.size())) {
            const Instrument& in = instruments[static_cast<size_t>(i)];
            PutText(out, in.name, 22);
            PutBig16(out, static_cast<uint32_t>(in.data.size() / 2));
            out.push_back(0);  // finetune
            out.push_back(in.volume);
            PutBig16(out, 0);
            PutBig16(out, in.loop ? static_cast<uint32_t>(in.data.size() / 2) : 1);
        } else {
            PutText(out, "", 22);
            PutBig16(out, 0);
            out.push_back(0);
            out.push_back(0);
            PutBig16(out, 0);
            PutBig16(out, 1);
        }
    }
    out.push_back(patterns);  // the song's length in orders
    out.push_back(127);
    for (int i = 0; i < 128; ++i) out.push_back(static_cast<uint8_t>(i < patterns ? i : 0));
    PutText(out, "M.K.", 4);
    for (int pattern = 0; pattern < patterns; ++pattern) {
        for (int row = 0; row < 64; ++row) {
            const int chord = row / 16;
            Note lead, bass, hat;
            if (row % 2 == 0) {
                const int step = steps[pattern][(row / 2) % 8];
                lead = {12 + chords[chord][step], 1, (row % 4 == 0) ? 40 : 28};
            }
            if (row % 8 == 0) bass = {roots[chord], 2, -1};
            if (row % 8 == 4) bass = {roots[chord] + 7, 2, 40};
            if (row % 4 == 2) hat = {26, 3, -1};
            PutNote(out, lead);
            PutNote(out, bass);
            PutNote(out, hat);
            PutNote(out, Note());
        }
    }
    for (const Instrument& in : instruments)
        for (const int8_t v : in.data) out.push_back(static_cast<uint8_t>(v));
    return out;
}

}  // namespace

std::vector<MadeSound> MakeSounds()
{
    std::vector<MadeSound> sounds;
    sounds.push_back({"press.wav", Wav(Tone(0.07, {660, 1320}, 0.8, 0.997))});
    sounds.push_back({"rollover.wav", Wav(Tone(0.035, {1320}, 0.45, 0.995))});
    sounds.push_back({"key.wav", Wav(Tone(0.02, {2200}, 0.35, 0.99))});
    sounds.push_back({"transition.wav", Wav(Sweep(0.25, 330, 990, 0.5))});
    sounds.push_back({"theme.mod", Tune()});
    return sounds;
}

std::string WriteSounds(const std::string& folder)
{
    for (const MadeSound& sound : MakeSounds()) {
        const std::string path = folder + "/" + sound.name;
        std::string reason;
        if (util::WriteWholeFile(path, sound.bytes.data(), static_cast<uint32_t>(sound.bytes.size()), &reason) !=
            util::WHOLE_FILE_WRITTEN)
            return "unable to write " + path + (reason.empty() ? std::string() : ": " + reason);
    }
    return std::string();
}

}  // namespace sample
