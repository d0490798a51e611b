// TXT strings of a DNS-SD service become attributes: bytes kept as data, bounded in number and
// length.

#include "discovery/sources/TxtAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Walks the linked list through next until it reaches null, turning each node into "name=value" so
// whole lists compare as vectors.
std::vector<std::string> Pairs(AttrList list) {
    std::vector<std::string> pairs;
    for (AttrNode* node = list; node != nullptr; node = node->next) {
        pairs.push_back(std::string(node->name) + "=" + node->value);
    }
    return pairs;
}

TEST(TxtAttributes, StringsBecomePairsWithTheirBytes) {
    // The explicit lengths keep the NUL bytes inside the strings; built from the bare literal,
    // each would end at its NUL.
    const std::string nul("note=a\0b", 8);
    const std::string nulName("n\0x=1", 5);
    std::vector<std::string_view> strings = {
        "txtvers=1", "path=/admin/", "flag", "empty=", "=novalue", "model=<b>\"X\"</b>&amp;='1'",
        nul,         nulName,        "k=v=w"};
    uint64_t cut = 0;
    AttrListPtr list(TxtAttributes(strings, ServiceLimits(), cut));
    // "flag" with no '=' gets an empty value, "k=v=w" splits at the first '=', markup stays as raw
    // text, and "=novalue" and the name holding a NUL are dropped.
    EXPECT_EQ(Pairs(list.get()),
              (std::vector<std::string>{"txtvers=1", "path=/admin/", "flag=", "empty=",
                                        "model=<b>\"X\"</b>&amp;='1'", "note=a", "k=v=w"}));
    EXPECT_EQ(cut, 3u); // the empty name, the value cut at its NUL, the name with a NUL
}

TEST(TxtAttributes, BoundsHoldAgainstAFlood) {
    ServiceLimits limits;
    limits.maxAttributes = 4;
    limits.maxAttrName = 8;
    limits.maxAttrValue = 5;
    std::vector<std::string> owned = {"a=12345", "b=123456", "longname9=1",
                                      "c=\xC3\xA9\xC3\xA9\xC3\xA9"};
    for (int i = 0; i < 100; ++i) {
        owned.push_back("x" + std::to_string(i) + "=1");
    }
    std::vector<std::string_view> strings(owned.begin(), owned.end());
    uint64_t cut = 0;
    AttrListPtr list(TxtAttributes(strings, limits, cut));
    // With limits 4, 8 and 5: "123456" is cut to 5 bytes; "longname9" (9 bytes) is dropped; the
    // three two-byte characters (6 bytes) become 4, so no character is split; x0 takes the fourth
    // slot.
    EXPECT_EQ(Pairs(list.get()),
              (std::vector<std::string>{"a=12345", "b=12345", "c=\xC3\xA9\xC3\xA9", "x0=1"}));
    // One each for b, longname9 and c, plus x1 to x99 refused once the list is full.
    EXPECT_EQ(cut, 1u + 1u + 1u + 99u);
}

TEST(TxtAttributes, PathIsFoundInAnyCase) {
    struct Case {
        std::vector<std::string_view> strings;
        const char* path;
    };
    // The name matches in any case, the first match wins (PATH gives /b), an empty value gives ""
    // rather than null, names merely containing "path" do not match, and no strings give null.
    const Case cases[] = {
        {{"path=/a"}, "/a"}, {{"PATH=/b", "path=/c"}, "/b"},
        {{"Path="}, ""},     {{"paths=/x", "pat=/y", "xpath=/z"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        uint64_t cut = 0;
        AttrListPtr list(TxtAttributes(c.strings, ServiceLimits(), cut));
        const char* path = TxtPath(list.get());
        if (c.path == nullptr) {
            EXPECT_EQ(path, nullptr);
        } else {
            ASSERT_NE(path, nullptr);
            EXPECT_STREQ(path, c.path);
        }
    }
}

} // namespace
} // namespace orvdsc::test
