// The Windows resource script that the content embedder writes: resources as data files, the
// string table as wide literals, and the names a script cannot hold refused.
#include "ResourceScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace orvdsc::test {
namespace {

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ResourceScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so `pattern` ends up holding the directory it
        // created; TearDown removes that directory.
        char pattern[] = "/tmp/orvdsc-script.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

TEST_F(ResourceScriptTest, WritesEachResourceAsAFileAndTheStringsAsWideLiterals) {
    // The resources are given as type, name and content. They include a numeric name, content with
    // NUL bytes, and UTF-16LE bytes.
    const std::vector<ScriptResource> resources = {
        {"CONTENT", "LIB.NOTFOUND", "<html>\r\n"},
        {"WAVE", "1", std::string("RIFF\0\1", 6)},
        {"MIME", "ROOT", Utf16LeBytes("text/html")},
    };
    // The ids are listed out of order, but std::map sorts them. The texts include quotes, a
    // backslash, a tab, and two- and four-byte UTF-8 sequences.
    const std::map<unsigned, std::string> strings = {
        {2, "Embedded Webserver Discovery"},
        {37, "a \"quoted\" back\\slash %n"},
        {36, "Gr\xC3\xBC\xC3\x9F"
             "e \xF0\x9D\x84\x9E\t"},
    };
    std::string error;
    ASSERT_TRUE(WriteResourceScript(dir + "/content.rc", dir + "/data", resources, strings,
                                    {"/build/program.rc"}, error))
        << error;
    const std::string script = ReadAll(dir + "/content.rc");
    // Resources are written in order as data/0.bin, data/1.bin and so on, and referenced as "NAME
    // TYPE path". In the strings, quotes and backslashes are doubled, and non-ASCII characters and
    // the tab become \x escapes of UTF-16 units. The four-byte sequence becomes a pair of units.
    for (const std::string& line : {
             std::string("#include \"/build/program.rc\"\n"),
             std::string("LANGUAGE 0x09, 0x01\n"),
             "LIB.NOTFOUND CONTENT \"" + dir + "/data/0.bin\"\n",
             "1 WAVE \"" + dir + "/data/1.bin\"\n",
             "ROOT MIME \"" + dir + "/data/2.bin\"\n",
             std::string("  2, L\"Embedded Webserver Discovery\"\n"),
             std::string("  36, L\"Gr\\x00fc\\x00dfe \\xd834\\xdd1e\\x0009\"\n"),
             std::string("  37, L\"a \"\"quoted\"\" back\\\\slash %n\"\n"),
         }) {
        EXPECT_NE(script.find(line), std::string::npos) << line << "in:\n" << script;
    }
    // The included script has to come before the LANGUAGE statement.
    EXPECT_LT(script.find("#include"), script.find("LANGUAGE"));
    EXPECT_EQ(ReadAll(dir + "/data/0.bin"), "<html>\r\n");
    EXPECT_EQ(ReadAll(dir + "/data/1.bin"), std::string("RIFF\0\1", 6));
    // The data files hold the bytes unchanged: the nine UTF-16LE characters of "text/html" take
    // eighteen bytes, NULs included.
    EXPECT_EQ(ReadAll(dir + "/data/2.bin"), std::string("t\0e\0x\0t\0/\0h\0t\0m\0l\0", 18));
}

TEST_F(ResourceScriptTest, RefusesTypesAndNamesThatAScriptCannotHold) {
    const struct {
        const char* type;
        const char* name;
    } cases[] = {
        {"CONTENT", "LIB NOTFOUND"}, // a space
        {"CONTENT", "\"ROOT\""},     // quotes would join the string before it
        {"CONTENT", "1ROOT"},        // a digit starts only a number
        {"CONTENT", ""},
        {"10", "ROOT"}, // a number is a predefined type
        {"MIME TYPE", "ROOT"},
    };
    // Each invalid type or name has to make the writer fail and also fill in an error message.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteResourceScript(dir + "/content.rc", dir + "/data",
                                         {{c.type, c.name, "x"}}, {}, {}, error))
            << c.type << " " << c.name;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace orvdsc::test
