// The resource and string-table helpers: one table of cases, run against every backend that the
// build has. The generated tables (ContentStore) are there on every platform; on Windows the
// same content is also the module's own resources, read through FindResourceW and LoadStringW,
// and both must give the same answers. Types and names are asked for in any case; numeric
// names are written as the tables hold them ("1") and as Windows takes them ("#1").
#include "discovery/client/ContentStore.h"
#include "discovery/client/ProgramContent.h"
#include "fixtures/BodyTemplate.h"

#if defined(_WIN32)
#include "client/win32/ModuleBackend.h"
#endif

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/LookupBackend.h"

namespace orvdsc::test {
namespace {

// The generated tables of the content library that this test links.
class TableBackend : public test::LookupBackend {
  public:
    // The name labels each failure so the failing backend can be identified.
    const char* Name() const override { return "generated tables"; }
    std::optional<std::string> String(uint32_t id) const override {
        // Absent ids come back as nullopt, as the table of cases expects.
        return store.LoadStringAlloc(id);
    }
    std::optional<std::string> Bytes(const char* type, const char* name) const override {
        // FindResourceData returns null for an absent resource and reports the length through
        // size; building the string with that length keeps embedded NULs, as in the list scheme
        // resource.
        uint32_t size = 0;
        const unsigned char* data = store.FindResourceData(type, name, size);
        if (data == nullptr) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(data), size);
    }
    std::optional<std::string> Text(const char* type, const char* name) const override {
        return store.LoadResourceText(type, name);
    }
    std::optional<std::string> TextA(const char* type, const char* name) const override {
        return store.LoadResourceTextA(type, name);
    }

  private:
    // Each backend object builds its own store over the program content.
    ContentStore store{GetProgramContent()};
};

// The generated tables are always tested; the module's own resources are added only on Windows, so
// every case runs once per backend and the backends must agree.
std::vector<std::unique_ptr<test::LookupBackend>> Backends() {
    std::vector<std::unique_ptr<test::LookupBackend>> backends;
    backends.push_back(std::make_unique<TableBackend>());
#if defined(_WIN32)
    backends.push_back(test::MakeModuleBackend());
#endif
    return backends;
}

// Concatenates count copies; a count of 0 gives an empty string.
std::string Repeat(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

#if defined(_WIN32)
// Strings 4 and 5 name the platform's browser engine, so their expected text differs by platform.
const char* const kVersionText = "Unable to determine the version Internet Explorer installed on "
                                 "your system:%n%1";
const char* const kOldVersionText = "Your version of Internet Explorer is too old to run this "
                                    "program. It must be version 5.0 or greater.";
#else
const char* const kVersionText =
    "Unable to determine the version of WebKitGTK installed on your system:%n%1";
const char* const kOldVersionText = "Your version of WebKitGTK is too old to run this program. It "
                                    "must be version 2.40 or greater.";
#endif

// Ids 31 to 35 straddle the loader's buffers of 64 and 128, at 63, 64, 127 and 128 characters,
// plus 300 from thirty copies of ten digits. 36 holds UTF-8 up to a four-byte sequence, and 37
// holds quotes, a backslash and format markers, which must come back literally.
TEST(ResourceHelpers, StringTableEntriesOfAnyLengthAndAbsentOnes) {
    const struct {
        uint32_t id;
        std::optional<std::string> text;
    } cases[] = {
        {1, "Unknown fatal error"},
        {2, "Embedded Webserver Discovery"},
        {3, "Failed to Start"},
        {4, kVersionText},
        {5, kOldVersionText}, // longer than the loader's first buffer of 64
        {16, "orvdsc:root"},
        {19, "130"},
        {20, "orvdsc:res,notfound"},
        {23, "MULTI_CLOSE_PREVIOUS"},
        {25, "10000:20000"},
        // Around the loader's buffer sizes: 63 characters fill the first buffer of 64.
        {31, std::string(63, 'a')},
        {32, std::string(64, 'b')},
        {33, std::string(127, 'c')},
        {34, std::string(128, 'd')},
        {35, Repeat("0123456789", 30)},
        {36, "Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x80\x93 \xE2\x98\x83 \xF0\x9D\x84\x9E"}, // incl. a pair
        {37, "a \"quoted\" back\\slash %n %1"},
        {0, std::nullopt},
        {17, std::nullopt},
        {21, std::nullopt},
        {22, std::nullopt},
        {24, std::nullopt},
        {26, std::nullopt},
        {65535, std::nullopt},
    };
    // Backends() makes new backend objects for each test.
    for (const auto& backend : Backends()) {
        for (const auto& c : cases) {
            EXPECT_EQ(backend->String(c.id), c.text) << backend->Name() << ": string " << c.id;
        }
    }
}

TEST(ResourceHelpers, ResourcesAreFoundInAnyCaseWithTheirBytes) {
    // The fixture's bytes, taken as a string, are the expected start of the body template.
    const std::string body(reinterpret_cast<const char*>(kBodyTemplate), kBodyTemplateSize);
    const struct {
        const char* type;
        const char* name;
        std::optional<std::size_t> size; // nothing: absent
        std::string start;               // the first bytes
    } cases[] = {
        {"content", "root", 412, "<html>\r\n <head>\r\n"},
        {"CONTENT", "LIB.NOTFOUND", 331, "<html>\r\n <body>\r\n"},
        {"Content", "lib.Spinner", {}, "GIF89a"}, // any animated image serves
        {"list", "scheme", 11, std::string("http\0https\0", 11)},
        {"template", "body", 418, body},
        {"WAVE", "1", 308, "RIFF"},
#if defined(_WIN32)
        {"rtf", "about", {}, "{\\rtf1\\ansi\\ansicpg1252"},
#else
        {"text", "about", {}, "Finds the devices on the local network"},
#endif
        {"list", "class", std::nullopt, ""},
        {"content", "roo", std::nullopt, ""},
        {"content", "rooted", std::nullopt, ""},
        {"root", "content", std::nullopt, ""},
        {"wave", "2", std::nullopt, ""},
    };
    for (const auto& backend : Backends()) {
        for (const auto& c : cases) {
            const std::string label = std::string(backend->Name()) + ": " + c.type + " " + c.name;
            std::optional<std::string> bytes = backend->Bytes(c.type, c.name);
            // No size and an empty start mark an absent resource, which must give nullopt; the
            // spinner and about cases have a start but no size, so only their first bytes are
            // compared.
            if (!c.size && c.start.empty()) {
                EXPECT_EQ(bytes, std::nullopt) << label;
                continue;
            }
            // ASSERT ends the test at the first missing resource, because the checks below
            // dereference bytes.
            ASSERT_TRUE(bytes) << label;
            if (c.size) {
                EXPECT_EQ(bytes->size(), *c.size) << label;
            }
            // substr yields fewer bytes when the resource is shorter than start, so the comparison
            // then fails rather than reading past the end.
            EXPECT_EQ(bytes->substr(0, c.start.size()), c.start) << label;
        }
    }
}

TEST(ResourceHelpers, TextResourcesAsTerminatedTexts) {
    const struct {
        bool eightBit; // LoadResourceTextA rather than LoadResourceText
        const char* type;
        const char* name;
        // nullopt means the lookup must fail for that type and name.
        std::optional<std::string> text;
    } cases[] = {
        {false, "mime", "root", "text/html"},
        {false, "MIME", "lib.notfound", "text/html"},
        {false, "Mime", "LIB.Spinner", "image/gif"},
        {false, "mime", "lib.none", std::nullopt},
        {true, "url", "logos", "http://logos.invalid/set1/"},
        {true, "URL", "Logos", "http://logos.invalid/set1/"},
        {true, "url", "other", std::nullopt},
    };
    for (const auto& backend : Backends()) {
        for (const auto& c : cases) {
            // The URL cases go through the eight-bit reader and the MIME cases through the other
            // one.
            std::optional<std::string> text =
                c.eightBit ? backend->TextA(c.type, c.name) : backend->Text(c.type, c.name);
            EXPECT_EQ(text, c.text) << backend->Name() << ": " << c.type << " " << c.name;
        }
    }
}

} // namespace
} // namespace orvdsc::test
