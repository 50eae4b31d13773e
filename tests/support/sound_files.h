#pragma once
// Small sound files made in memory by the tests: 16-bit PCM WAV, FLAC of
// constant frames and a four-channel ProTracker module.
#include <cstdint>
#include <vector>

namespace sound_files {

inline void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

inline std::vector<uint8_t> Wav(int rate, int channels, const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out;
    const uint32_t data = static_cast<uint32_t>(values.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * 2));
    Put16(out, static_cast<uint32_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (int16_t v : values) Put16(out, static_cast<uint16_t>(v));
    return out;
}

// A constant mono tone of the given frames and level.
inline std::vector<uint8_t> FlatWav(int rate, int frames, int16_t level)
{
    return Wav(rate, 1, std::vector<int16_t>(static_cast<size_t>(frames), level));
}

// A mono 16-bit FLAC of `frames` blocks of 4096 samples, each one constant
// `level`, whose header claims `claimed` samples (36 bits): the claim and what
// the file holds may differ.
inline std::vector<uint8_t> FlatFlac(int rate, int frames, int16_t level, uint64_t claimed)
{
    auto crc8 = [](const std::vector<uint8_t>& bytes, size_t from) {
        uint8_t crc = 0;
        for (size_t i = from; i < bytes.size(); ++i) {
            crc ^= bytes[i];
            for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    };
    auto crc16 = [](const std::vector<uint8_t>& bytes, size_t from) {
        uint16_t crc = 0;
        for (size_t i = from; i < bytes.size(); ++i) {
            crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
            for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    };
    const uint32_t block = 4096;
    std::vector<uint8_t> out = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};  // the only metadata block: stream info
    out.insert(out.end(), {block >> 8, block & 0xFF, block >> 8, block & 0xFF, 0, 0, 0, 0, 0, 0});
    const uint64_t info = (static_cast<uint64_t>(rate) << 44) | (uint64_t{15} << 36) | (claimed & 0xFFFFFFFFFull);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(info >> (8 * i)));
    out.resize(out.size() + 16, 0);  // no MD5
    for (int f = 0; f < frames; ++f) {
        const size_t start = out.size();
        // Fixed blocks, size as 16 bits after the header, the stream's rate,
        // mono, 16 bits a sample, frame number f (below 128: one byte).
        out.insert(out.end(), {0xFF, 0xF8, 0x70, 0x08, static_cast<uint8_t>(f & 0x7F), (block - 1) >> 8, (block - 1) & 0xFF});
        out.push_back(crc8(out, start));
        out.push_back(0x00);  // a constant subframe
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(level) >> 8));
        out.push_back(static_cast<uint8_t>(level & 0xFF));
        const uint16_t crc = crc16(out, start);
        out.push_back(static_cast<uint8_t>(crc >> 8));
        out.push_back(static_cast<uint8_t>(crc & 0xFF));
    }
    return out;
}

// A ProTracker module ("M.K.") of one pattern: row 0 plays a looped square
// wave at full volume and sets one tick a row; the pattern breaks after
// `rows` rows, so at the default 125 BPM the song lasts rows x 20 ms.
inline std::vector<uint8_t> Mod(int rows)
{
    std::vector<uint8_t> out;
    auto be16 = [&out](uint32_t v) {
        out.push_back((v >> 8) & 0xFF);
        out.push_back(v & 0xFF);
    };
    for (const char* c = "tarvik test"; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
    out.resize(20, 0);
    const int sampleBytes = 64;
    for (int i = 0; i < 31; ++i) {
        const size_t start = out.size();
        out.resize(start + 22, 0);
        be16(i == 0 ? sampleBytes / 2 : 0);   // length in words
        out.push_back(0);                      // finetune
        out.push_back(i == 0 ? 64 : 0);        // volume
        be16(0);                               // loop start
        be16(i == 0 ? sampleBytes / 2 : 1);    // loop length; 1 is none
    }
    out.push_back(1);    // song length
    out.push_back(127);  // restart
    out.resize(out.size() + 128, 0);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    auto cell = [&pattern](int row, int channel, int sample, int period, int effect, int param) {
        uint8_t* c = &pattern[static_cast<size_t>((row * 4 + channel) * 4)];
        c[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
        c[1] = static_cast<uint8_t>(period & 0xFF);
        c[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
        c[3] = static_cast<uint8_t>(param);
    };
    cell(0, 0, 1, 428, 0xF, 1);
    cell(0, 1, 1, 428, 0, 0);
    if (rows < 64) cell(rows - 1, 0, 0, 0, 0xD, 0);
    out.insert(out.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleBytes; ++i) out.push_back(static_cast<uint8_t>((i % 16) < 8 ? 100 : -100));
    return out;
}

}  // namespace sound_files
