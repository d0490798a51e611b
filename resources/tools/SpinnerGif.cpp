// Draws the spinner shown on the start page while the program searches: an animated GIF89a of
// 66 x 66 pixels with a 16-colour palette, twelve frames of 100 ms each, repeated without end.
// Twelve dots stand on a circle; the darkest one moves a step clockwise with each frame and
// leaves a fading trail behind it.
//
// Usage: orvdsc-gen-spinner OUTPUT.gif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int SIZE = 66;
constexpr int FRAMES = 12;
constexpr int MIN_CODE_SIZE = 4; // 16 colours
constexpr int CLEAR_CODE = 1 << MIN_CODE_SIZE;
constexpr int END_CODE = CLEAR_CODE + 1;
constexpr int MAX_CODE = 4095;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Packs variable-width codes least significant bit first, as GIF's LZW data is stored.
class BitWriter {
  public:
    void Write(int code, int width) {
        buffer |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(buffer & 0xFF));
            buffer >>= 8;
            count -= 8;
        }
    }
    Bytes Finish() {
        if (count > 0) {
            bytes.push_back(static_cast<uint8_t>(buffer & 0xFF));
        }
        return std::move(bytes);
    }

  private:
    Bytes bytes;
    uint32_t buffer = 0;
    int count = 0;
};

// Variable-width LZW with a clear code whenever the 12-bit code space runs out.
Bytes CompressLzw(const std::vector<uint8_t>& pixels) {
    BitWriter writer;
    std::map<std::pair<int, int>, int> table;
    int width = MIN_CODE_SIZE + 1;
    int next = END_CODE + 1;
    writer.Write(CLEAR_CODE, width);
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        int c = pixels[i];
        auto found = table.find({prefix, c});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.Write(prefix, width);
        if (next >= (1 << width) && width < 12) {
            ++width;
        }
        if (next >= MAX_CODE) {
            writer.Write(CLEAR_CODE, width);
            table.clear();
            width = MIN_CODE_SIZE + 1;
            next = END_CODE + 1;
        } else {
            table[{prefix, c}] = next++;
        }
        prefix = c;
    }
    writer.Write(prefix, width);
    if (next >= (1 << width) && width < 12) {
        ++width;
    }
    writer.Write(END_CODE, width);
    return writer.Finish();
}

// Palette index of the pixel (x, y) in frame `frame`: 0 is the background, 1 (lightest) to 12
// (darkest) the dots.
std::vector<uint8_t> DrawFrame(int frame) {
    std::vector<uint8_t> pixels(SIZE * SIZE, 0);
    const double centre = (SIZE - 1) / 2.0;
    const double ring = 24.0;
    const double dot = 5.2;
    for (int i = 0; i < FRAMES; ++i) {
        double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        double cx = centre + ring * std::cos(angle);
        double cy = centre + ring * std::sin(angle);
        int age = (frame - i + FRAMES) % FRAMES;
        uint8_t shade = static_cast<uint8_t>(FRAMES - age);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                double dx = x - cx;
                double dy = y - cy;
                if (dx * dx + dy * dy <= dot * dot) {
                    pixels[static_cast<std::size_t>(y * SIZE + x)] = shade;
                }
            }
        }
    }
    return pixels;
}

Bytes BuildGif() {
    Bytes out;
    for (char c : std::string("GIF89a")) {
        out.push_back(static_cast<uint8_t>(c));
    }
    Put16(out, SIZE);
    Put16(out, SIZE);
    out.push_back(0xF3); // global palette of 2^(3+1) = 16 entries, 8 bits per primary
    out.push_back(0);    // background colour index
    out.push_back(0);    // no aspect ratio
    // White background, dots from a pale grey-blue to a dark blue, three spare entries.
    for (int i = 0; i < 16; ++i) {
        int level = i == 0 ? 0 : (i <= FRAMES ? i : FRAMES);
        out.push_back(static_cast<uint8_t>(255 - level * 19));
        out.push_back(static_cast<uint8_t>(255 - level * 16));
        out.push_back(static_cast<uint8_t>(255 - level * 9));
    }
    // Endless repetition.
    const char app[] = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 0x0B});
    out.insert(out.end(), app, app + 11);
    out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    // A comment naming the tool that made the image.
    const std::string comment = "made by orvdsc-gen-spinner";
    out.insert(out.end(), {0x21, 0xFE, static_cast<uint8_t>(comment.size())});
    out.insert(out.end(), comment.begin(), comment.end());
    out.push_back(0);
    for (int frame = 0; frame < FRAMES; ++frame) {
        // Graphic control: leave the frame in place, 10/100 s delay, no transparency.
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
        Put16(out, 10);
        out.insert(out.end(), {0x00, 0x00});
        out.push_back(0x2C);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, SIZE);
        Put16(out, SIZE);
        out.push_back(0x00);
        out.push_back(MIN_CODE_SIZE);
        Bytes data = CompressLzw(DrawFrame(frame));
        for (std::size_t at = 0; at < data.size(); at += 255) {
            std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<long>(at),
                       data.begin() + static_cast<long>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    out.insert(out.end(), 9, 0); // padding behind the trailer, ignored by readers
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvdsc-gen-spinner OUTPUT.gif\n");
        return 2;
    }
    Bytes gif = BuildGif();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(gif.data(), 1, gif.size(), file) != gif.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
