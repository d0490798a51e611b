// The shipping build's content: exact sizes and bytes where the program fixes them, look-ups
// without regard to case, the string table, and the formats of the generated image and sound.

#include "discovery/client/ContentStore.h"
#include "discovery/client/ProgramContent.h"
#include "fixtures/BodyTemplate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Returns the resource's bytes, whose size comes back through the reference, or the marker
// "<missing>" when the look-up finds nothing.
std::string Resource(const ContentStore& store, const char* type, const char* name) {
    uint32_t size = 0;
    const unsigned char* data = store.FindResourceData(type, name, size);
    if (data == nullptr) {
        return "<missing>";
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads four bytes at the offset as a little-endian unsigned number; the caller must leave four
// bytes after it.
uint32_t Le32(const std::string& s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
// Two zero bytes are appended before reading, so the last two bytes of the data can be read. For
// example, offset 306 of the 308-byte wave reads bytes 306 to 309 of the 310-byte copy. The mask
// keeps the low 16 bits.
uint32_t Le16(const std::string& s, std::size_t at) {
    return Le32(s + "\0\0", at) & 0xFFFF;
}

// Types and names appear in mixed case to show that look-ups ignore case. Names must still match
// whole: "roo" below is not found. The scheme list is "http" and "https", each ending in NUL: 5 +
// 6 = 11 bytes.
TEST(ShippingContent, ResourcesHaveTheirFixedSizesAndAreFoundInAnyCase) {
    ContentStore store(GetProgramContent());
    EXPECT_STREQ(GetProgramContent().variant, "shipping");
    struct Case {
        const char* type;
        const char* name;
        std::size_t size;
    };
    for (const Case& c :
         {Case{"content", "root", 412}, Case{"CONTENT", "LIB.NOTFOUND", 331},
          Case{"List", "Scheme", 11}, Case{"template", "BODY", 418}, Case{"wave", "1", 308}}) {
        EXPECT_EQ(Resource(store, c.type, c.name).size(), c.size) << c.type << "/" << c.name;
    }
    EXPECT_EQ(Resource(store, "LIST", "SCHEME"), std::string("http\0https\0", 11));
    EXPECT_EQ(Resource(store, "template", "body"),
              std::string(reinterpret_cast<const char*>(kBodyTemplate), kBodyTemplateSize));
    EXPECT_EQ(store.LoadResourceText("mime", "root"), "text/html");
    EXPECT_EQ(store.LoadResourceText("MIME", "lib.notfound"), "text/html");
    EXPECT_EQ(store.LoadResourceText("Mime", "LIB.Spinner"), "image/gif");
    EXPECT_EQ(Resource(store, "list", "class"), "<missing>");
    EXPECT_EQ(Resource(store, "url", "logos"), "<missing>");
    EXPECT_EQ(Resource(store, "content", "roo"), "<missing>");
#if defined(_WIN32)
    // The About box of Windows shows an RTF document, and icon 1 is an icon file.
    EXPECT_EQ(Resource(store, "rtf", "about").substr(0, 6), "{\\rtf1");
    EXPECT_NE(Resource(store, "rtf", "about").find("Licence"), std::string::npos);
    // Icon header: reserved 0, type 1 (icon), one image.
    EXPECT_EQ(Resource(store, "icon", "1").substr(0, 6), std::string("\0\0\1\0\1\0", 6));
#else
    EXPECT_NE(Resource(store, "text", "about").find("Licence"), std::string::npos);
    // The first bytes of a PNG file hold "PNG" at offsets 1 to 3.
    EXPECT_EQ(Resource(store, "icon", "1").substr(1, 3), "PNG");
#endif
    EXPECT_EQ(store.Content().discovery, nullptr) << "the shipping build uses the engine defaults";
}

TEST(ShippingContent, PagesAreTheProgramsOwnLines) {
    ContentStore store(GetProgramContent());
    std::string root = Resource(store, "content", "root");
    EXPECT_EQ(root.substr(0, 8), "<html>\r\n");
    EXPECT_NE(root.find("  <div id=\"intro_txt\">\r\n"), std::string::npos);
    EXPECT_NE(root.find("<img src=\"orvdsc:res,spinner\">\r\n"), std::string::npos);
    // The closing body tag is followed by exactly 17 spaces before its CR LF.
    EXPECT_NE(root.find(" </body>" + std::string(17, ' ') + "\r\n</html>\r\n"), std::string::npos);
    std::string notFound = Resource(store, "content", "lib.notfound");
    EXPECT_NE(notFound.find("<a href=\"orvdsc:root\">Retry</a>"), std::string::npos);
    EXPECT_NE(notFound.find("routable to the \r\n  device.\r\n"), std::string::npos);
    // Checks that every LF in both pages directly follows a CR.
    for (const std::string& page : {root, notFound}) {
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (page[i] == '\n') {
                ASSERT_EQ(page[i - 1], '\r') << "line ends are CR LF";
            }
        }
    }
}

TEST(ShippingContent, StringTableHoldsExactlyTheProgramsEntries) {
    ContentStore store(GetProgramContent());
    std::vector<std::pair<uint32_t, std::string>> expected = {
        {1, "Unknown fatal error"},
        {2, "Embedded Webserver Discovery"},
        {3, "Failed to Start"},
#if defined(_WIN32)
        // The browser component whose version the Windows program checks.
        {4, "Unable to determine the version Internet Explorer installed on your system:%n%1"},
        {5, "Your version of Internet Explorer is too old to run this program. It must be version "
            "5.0 or greater."},
#else
        {4, "Unable to determine the version of WebKitGTK installed on your system:%n%1"},
        {5, "Your version of WebKitGTK is too old to run this program. It must be version 2.40 "
            "or greater."},
#endif
        {6, "The embedded browser could not be managed due to the following error:%n%1"},
        {7, "The discovery client could not be started due to an operating system error."},
        {16, "orvdsc:root"},
        {18, "intro_txt"},
        {19, "130"},
        {20, "orvdsc:res,notfound"},
        {23, "MULTI_CLOSE_PREVIOUS"},
        {25, "10000:20000"}
    };
    // The count must equal the expected list, so the table can hold no entry beyond those listed.
    EXPECT_EQ(GetProgramContent().stringCount, expected.size());
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(store.LoadStringAlloc(id), text) << "string " << id;
    }
    // Ids between the listed ones are absent, including 17 and 24, which LoadSettings reads as
    // optional.
    for (uint32_t absent : {0u, 8u, 17u, 21u, 22u, 24u, 26u}) {
        EXPECT_FALSE(store.LoadStringAlloc(absent)) << "string " << absent;
    }
}

TEST(ShippingContent, AboutTextHasOneLinePerParagraph) {
    // The About box wraps each paragraph to its own width; a line broken in the text itself
    // would end raggedly there.
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build carries its About text as an RTF document";
#endif
    ContentStore store(GetProgramContent());
    const std::string text = Resource(store, "TEXT", "ABOUT");
    ASSERT_GT(text.size(), 1u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    // Splits at each LF. With the required final LF, "A\n\nB\n" gives "A", "" and "B", and the
    // non-empty lines fall on even indices.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool paragraph = !lines[i].empty();
        EXPECT_EQ(paragraph, i % 2 == 0) << "line " << i + 1 << ": paragraphs alternate with "
                                         << "single empty lines: '" << lines[i] << "'";
    }
}

// The RIFF size is 308 − 8 = 300. The format chunk holds 16 bytes of 16-bit stereo PCM at 11025
// Hz: 11025 × 2 × 2 = 44100 bytes per second, in blocks of 4 bytes. The fact chunk gives 63 sample
// frames, which is 252 data bytes / 4. The data starts at 56, and 56 + 252 = 308.
TEST(ShippingContent, SoundIsA308BytePcmTick) {
    ContentStore store(GetProgramContent());
    std::string wave = Resource(store, "WAVE", "1");
    ASSERT_EQ(wave.size(), 308u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wave, 4), 300u);
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(wave, 16), 16u);
    EXPECT_EQ(Le16(wave, 20), 1u);     // PCM
    EXPECT_EQ(Le16(wave, 22), 2u);     // channels
    EXPECT_EQ(Le32(wave, 24), 11025u); // samples per second
    EXPECT_EQ(Le32(wave, 28), 44100u); // bytes per second
    EXPECT_EQ(Le16(wave, 32), 4u);     // block alignment
    EXPECT_EQ(Le16(wave, 34), 16u);    // bits per sample
    EXPECT_EQ(wave.substr(36, 4), "fact");
    EXPECT_EQ(Le32(wave, 40), 4u);
    EXPECT_EQ(Le32(wave, 44), 63u);
    EXPECT_EQ(wave.substr(48, 4), "data");
    EXPECT_EQ(Le32(wave, 52), 252u);
    bool audible = false;
    // Steps through each 16-bit sample; the tick must not be all silence.
    for (std::size_t i = 56; i < wave.size(); i += 2) {
        audible = audible || Le16(wave, i) != 0;
    }
    EXPECT_TRUE(audible);
}

// Decodes one frame's LZW data as a GIF reader does; returns the pixel indices.
std::vector<int> DecodeLzw(const std::string& data, int minCodeSize) {
    // With a minimum code size of 4, clear is 16, end is 17 and the first new entry gets code 18.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::vector<int>> table;
    // One single-index entry for each code below clear, plus empty slots for clear and end, so the
    // next entry added takes code end + 1.
    auto reset = [&] {
        table.assign(static_cast<std::size_t>(end + 1), {});
        for (int i = 0; i < clear; ++i) {
            table[static_cast<std::size_t>(i)] = {i};
        }
    };
    reset();
    int width = minCodeSize + 1, previous = -1;
    std::size_t bit = 0;
    std::vector<int> out;
    // Stops when too few bits remain for a whole code; running out before the end code returns an
    // empty result.
    while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            // Codes are packed least significant bit first: bit i of the code comes from bit (bit
            // % 8) of byte bit / 8.
            code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1) << i;
        }
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            return out;
        }
        std::vector<int> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[static_cast<std::size_t>(code)];
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            entry = table[static_cast<std::size_t>(previous)];
            entry.push_back(entry[0]);
        } else {
            return {}; // a code the reader cannot know: corrupt data
        }
        out.insert(out.end(), entry.begin(), entry.end());
        // The first code after a clear adds no entry, because there is no previous code.
        if (previous >= 0) {
            std::vector<int> added = table[static_cast<std::size_t>(previous)];
            added.push_back(entry[0]);
            table.push_back(added);
            // The width grows when the table reaches 2^width entries, up to 12 bits. For example,
            // width 5 becomes 6 once the table holds 32 entries.
            if (table.size() == (1u << width) && width < 12) {
                ++width;
            }
        }
        previous = code;
    }
    return {};
}

TEST(ShippingContent, SpinnerIsAnEndlessTwelveFrameGif) {
    ContentStore store(GetProgramContent());
    std::string gif = Resource(store, "content", "lib.spinner");
    // A 13-byte header plus a 48-byte palette (16 colours × 3 bytes), so the blocks start at 61.
    ASSERT_GT(gif.size(), 13u + 48u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(Le16(gif, 6), 66u);
    EXPECT_EQ(Le16(gif, 8), 66u);
    // The global palette flag (0x80) and a size field of 3 mean 2^(3+1) = 16 colours.
    EXPECT_EQ(static_cast<unsigned char>(gif[10]) & 0x87, 0x83) << "global palette of 16";
    EXPECT_EQ(gif[11], 0) << "background colour index";
    std::size_t at = 13 + 48;
    int frames = 0, loops = -1;
    bool comment = false;
    while (at < gif.size() && gif[at] != 0x3B) {
        unsigned char kind = static_cast<unsigned char>(gif[at]);
        if (kind == 0x21) {
            unsigned char label = static_cast<unsigned char>(gif[at + 1]);
            if (label == 0xF9) {
                // Graphic control extension: the delay at +4 is in hundredths of a second, so 10
                // means 100 ms.
                EXPECT_EQ(Le16(gif, at + 4), 10u) << "100 ms per frame";
            }
            if (label == 0xFF && gif.substr(at + 3, 11) == "NETSCAPE2.0") {
                // Application extension: an 11-byte identifier at +3, then a sub-block whose loop
                // count sits at +16. A count of 0 means the animation repeats without end.
                loops = static_cast<int>(Le16(gif, at + 16));
            }
            comment = comment || label == 0xFE;
            // Skips the introducer and label, then each length-prefixed sub-block, up to the zero
            // terminator.
            at += 2;
            while (gif[at] != 0) {
                at += static_cast<unsigned char>(gif[at]) + 1u;
            }
            ++at;
        } else {
            ASSERT_EQ(kind, 0x2C) << "image descriptor at " << at;
            EXPECT_EQ(Le16(gif, at + 5), 66u);
            EXPECT_EQ(Le16(gif, at + 7), 66u);
            // Width and height sit at +5 and +7. The minimum code size is read at +10, directly
            // after the flags byte, with no local palette in between.
            int minCodeSize = gif[at + 10];
            at += 11;
            std::string data;
            // Joins the frame's sub-blocks into one LZW stream.
            while (gif[at] != 0) {
                std::size_t n = static_cast<unsigned char>(gif[at]);
                data += gif.substr(at + 1, n);
                at += n + 1;
            }
            ++at;
            std::vector<int> pixels = DecodeLzw(data, minCodeSize);
            // Each frame must decode to exactly 66 × 66 = 4356 pixels, each index inside the
            // 16-colour palette.
            ASSERT_EQ(pixels.size(), 66u * 66u) << "frame " << frames;
            for (int p : pixels) {
                ASSERT_LT(p, 16);
            }
            ++frames;
        }
    }
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(loops, 0) << "repeated without end";
    EXPECT_TRUE(comment);
    // After the trailer byte the file ends with nine zero bytes.
    EXPECT_EQ(gif.substr(at), std::string("\x3B") + std::string(9, '\0'));
}

} // namespace
} // namespace orvdsc::test
