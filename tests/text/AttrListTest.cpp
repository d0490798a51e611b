/*
 * These tests cover splitting an '&'-separated query string into a linked list of decoded name and
 * value pairs, then looking up, comparing and appending nodes. Parse and List hand
 * ParseQueryString a writable copy of the text, because the parser writes NULs into it; Parse then
 * follows each node's next link to collect the pairs. A NULL list stands for the empty text or a
 * rejected text. The out-of-memory test counts how many allocations one parse makes by failing
 * each of them in turn.
 */
#include "text/AttrList.h"

#include "text/MemFailure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvdsc::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Parses a copy of `text` and returns its pairs, or nullopt for the NULL list.
std::optional<Pairs> Parse(const std::string& text) {
    // The vector built from the string has no terminator, so the NUL is added by hand before the
    // parser writes into the buffer.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    AttrListPtr list(ParseQueryString(buffer.data()));
    if (!list) {
        return std::nullopt;
    }
    Pairs pairs;
    // The nodes follow the order of the text, and the chain ends at a null next pointer.
    for (const AttrNode* node = list.get(); node != nullptr; node = node->next) {
        pairs.emplace_back(node->name, node->value);
    }
    return pairs;
}

// The returned list can outlive the local `copy` because the nodes hold their own copies of names
// and values, as SplitsTheCallersTextInPlace checks.
AttrListPtr List(const char* text) {
    std::string copy = text;
    return AttrListPtr(ParseQueryString(copy.data()));
}

TEST(ParseQueryString, SplitsAndDecodesPairs) {
    struct Case {
        const char* text;
        std::optional<Pairs> expected;
    };
    // A value runs from the first '=' to the following '&', so a later '=' stays in the value. A
    // trailing '&' adds no pair.
    const Case cases[] = {
        {"", std::nullopt},
        {"a=1", Pairs{{"a", "1"}}},
        {"a=", Pairs{{"a", ""}}},
        {"=1", Pairs{{"", "1"}}},
        {"a=1&", Pairs{{"a", "1"}}},
        {"a=1=2", Pairs{{"a", "1=2"}}},
        // '&' is only searched behind the '=', so a stray '&' joins the next name.
        {"a=1&&b=2", Pairs{{"a", "1"}, {"&b", "2"}}},
        {"a+b=c%20d", Pairs{{"a b", "c d"}}},
        {"x=%41%62", Pairs{{"x", "Ab"}}},
        // Escapes are decoded after splitting, so encoded separators never split.
        {"k=%3D%26&j=2", Pairs{{"k", "=&"}, {"j", "2"}}},
        {"p=1&p=2&q=", Pairs{{"p", "1"}, {"p", "2"}, {"q", ""}}},
        // One piece without '=' anywhere behind it rejects the whole text.
        {"a=1&b", std::nullopt},
        {"a", std::nullopt},
        {"quote=html&trim-rear", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.text), c.expected) << "text: " << c.text;
    }
    // A NULL text gives a NULL list.
    EXPECT_EQ(ParseQueryString(nullptr), nullptr);
}

TEST(ParseQueryString, SplitsTheCallersTextInPlace) {
    // In "ab=1&c=2", the '=' at index 2, the '&' at 4 and the '=' at 6 are overwritten with NUL.
    char text[] = "ab=1&c=2";
    AttrListPtr list(ParseQueryString(text));
    ASSERT_TRUE(list);
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(text[4], '\0');
    EXPECT_EQ(text[6], '\0');
    EXPECT_NE(list->name, text) << "nodes own copies, never point into the text";
}

TEST(ParseQueryString, OutOfMemoryAnywhereGivesNullWithoutLeaks) {
    // The text is declared inside the attempt, so each retry parses a fresh, unsplit copy. A NULL
    // list is the out-of-memory result and asks for the next retry.
    int failures = test::ForEachAllocationFailure([] {
        char text[] = "name=descr&quote=html&x=%41";
        AttrListPtr list(ParseQueryString(text));
        if (!list) {
            return false;
        }
        EXPECT_STREQ(AttrListValue(list.get(), "x"), "A");
        return true;
    });
    // Three pairs of name, value and node, each one allocation (names and values decoded at
    // their exact size).
    EXPECT_EQ(failures, 9);
}

TEST(AttrListFind, TakesTheFirstMatchAndCanContinueBehindIt) {
    // Passing a found node's next pointer back to AttrListFind continues the search behind it,
    // which walks repeated names in order. "P" is a different name and is skipped.
    AttrListPtr list = List("p=1&P=x&p=2");
    AttrNode* first = AttrListFind(list.get(), "p");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->value, "1");
    AttrNode* second = AttrListFind(first->next, "p");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->value, "2");
    EXPECT_EQ(AttrListFind(second->next, "p"), nullptr);
    EXPECT_STREQ(AttrListValue(list.get(), "P"), "x") << "names are case-sensitive";
    EXPECT_EQ(AttrListValue(list.get(), "q"), nullptr);
    EXPECT_EQ(AttrListFind(nullptr, "p"), nullptr);
}

// Equality needs the same number of nodes, with equal names and values at each position. Two NULL
// lists are equal, and a list never equals NULL.
TEST(AttrListEqual, ComparesNamesValuesAndOrder) {
    AttrListPtr ab = List("a=1&b=2");
    AttrListPtr ab2 = List("a=1&b=2");
    AttrListPtr ba = List("b=2&a=1");
    AttrListPtr a = List("a=1");
    AttrListPtr aOther = List("a=2");
    EXPECT_TRUE(AttrListEqual(ab.get(), ab2.get()));
    EXPECT_FALSE(AttrListEqual(ab.get(), ba.get()));
    EXPECT_FALSE(AttrListEqual(a.get(), ab.get()));
    EXPECT_FALSE(AttrListEqual(ab.get(), a.get()));
    EXPECT_FALSE(AttrListEqual(a.get(), aOther.get()));
    EXPECT_TRUE(AttrListEqual(nullptr, nullptr));
    EXPECT_FALSE(AttrListEqual(a.get(), nullptr));
}

TEST(AttrListEqual, NullValueEqualsOnlyNullValue) {
    // The nodes are built by hand, and const_cast fits the literals into the char* fields. A NULL
    // value equals only another NULL value and never the empty string.
    AttrNode withNull{const_cast<char*>("a"), nullptr, nullptr};
    AttrNode otherNull{const_cast<char*>("a"), nullptr, nullptr};
    AttrNode withEmpty{const_cast<char*>("a"), const_cast<char*>(""), nullptr};
    EXPECT_TRUE(AttrListEqual(&withNull, &otherNull));
    EXPECT_FALSE(AttrListEqual(&withNull, &withEmpty));
    EXPECT_FALSE(AttrListEqual(&withEmpty, &withNull));
}

TEST(AttrListAppend, KeepsOrderAndCutsTheTail) {
    // Both nodes start with a stale next pointer. Appending must set each appended node's next to
    // NULL, so the builder's tail always ends the list.
    AttrNode stale{nullptr, nullptr, nullptr};
    AttrNode first{const_cast<char*>("a"), nullptr, &stale};
    AttrNode second{const_cast<char*>("b"), nullptr, &stale};
    AttrListBuilder builder;
    AttrListAppend(builder, &first);
    AttrListAppend(builder, &second);
    EXPECT_EQ(builder.head, &first);
    EXPECT_EQ(builder.tail, &second);
    EXPECT_EQ(first.next, &second);
    EXPECT_EQ(second.next, nullptr);
}

} // namespace
} // namespace orvdsc::test
