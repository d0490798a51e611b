// Makes the discovery sound: a RIFF WAVE file of exactly 308 bytes holding a 6 ms tick, 63
// stereo frames of 16-bit PCM at 11025 samples per second, with a "fact" chunk (players that
// expect one with every WAVE find it). A short decaying 1.6 kHz burst is heard as a soft click.
//
// Usage: orvdsc-gen-tick OUTPUT.wav

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RATE = 11025;
constexpr uint16_t CHANNELS = 2;
constexpr uint16_t BITS = 16;
constexpr uint32_t FRAMES = 63;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<uint8_t> BuildWave() {
    const uint32_t blockAlign = CHANNELS * BITS / 8;
    const uint32_t dataSize = FRAMES * blockAlign;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 4 + (8 + 16) + (8 + 4) + (8 + dataSize));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, CHANNELS);
    Put32(out, RATE);
    Put32(out, RATE * blockAlign);
    Put16(out, blockAlign);
    Put16(out, BITS);
    PutTag(out, "fact");
    Put32(out, 4);
    Put32(out, FRAMES);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (uint32_t i = 0; i < FRAMES; ++i) {
        double t = static_cast<double>(i) / RATE;
        double envelope = std::exp(-static_cast<double>(i) / 14.0);
        double value = 9000.0 * envelope * std::sin(2.0 * M_PI * 1600.0 * t);
        auto sample = static_cast<int16_t>(std::lround(value));
        for (uint16_t c = 0; c < CHANNELS; ++c) {
            Put16(out, static_cast<uint16_t>(sample));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvdsc-gen-tick OUTPUT.wav\n");
        return 2;
    }
    std::vector<uint8_t> wave = BuildWave();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(wave.data(), 1, wave.size(), file) != wave.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
