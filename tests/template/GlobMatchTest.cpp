/*
 * Checks GlobMatch against a table of fixed cases, against limits set by the depth argument,
 * against a pattern that would be slow to match by trying every split, and against
 * test::ReferenceGlob on many random inputs. The fixed cases run through both the matcher and the
 * reference, so the table pins down both.
 */
#include "template/GlobMatch.h"

#include "template/GlobReference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvdsc::test {
namespace {

TEST(GlobMatch, Rules) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // A closing bracket right after the opening one ends an empty class, so "[]" matches nothing.
    // Range ends may come in either order. Neither '!' nor '^' negates a class; each is an
    // ordinary member. A trailing backslash, or an unclosed bracket, matches nothing.
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "anything", true},
        {"**a", "bba", true},
        {"**a", "bbab", false},
        {"a*b*c", "aXbYbc", true},
        {"a*b*c", "aXbYbcd", false},
        {"?", "", false},
        {"??", "ab", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a\\", "a", false},
        {"a\\", "a\\", false},
        {"[ab", "a", false},
        {"[]", "]", false},
        {"[]", "", false},
        {"[]a]", "a", false},
        {"[z-a]", "m", true},
        {"[a-z]", "M", false},
        {"[\\]]", "]", true},
        {"[\\]]", "\\", false},
        {"[\\-a]", "-", true},
        {"[a\\", "a", false},
        {"[!a]", "!", true},
        {"[^a]", "b", false},
        {"[\x80-z]", "\x90", true}, // signed bytes: 0x80 to 0xFF lie below ASCII
        {"[\x01-z]", "\x90", false},
        {"[a-c]x", "bx", true},
        {"Printer", "printer", false},
        {"*[0-9]?", "ab7c", true},
    };
    // The "oracle:" prefix tells which of the two disagreed with the table.
    for (const Case& c : cases) {
        EXPECT_EQ(GlobMatch(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
        EXPECT_EQ(test::ReferenceGlob(c.pattern, c.text, TAG_GLOB_DEPTH), c.matches)
            << "oracle: " << c.pattern << " vs " << c.text;
    }
}

// Gives an empty string when times is zero or negative.
std::string Repeat(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += piece;
    }
    return all;
}

// The two-argument calls behave as a depth of 16: fifteen "*x" runs match, sixteen never do.
TEST(GlobMatch, DepthBoundsTheRunsOfStars) {
    std::string fifteen = Repeat("*x", 15);
    std::string sixteen = Repeat("*x", 16);
    EXPECT_TRUE(GlobMatch(fifteen.c_str(), Repeat("x", 15).c_str()));
    EXPECT_TRUE(GlobMatch(fifteen.c_str(), Repeat("x", 16).c_str()));
    EXPECT_FALSE(GlobMatch(sixteen.c_str(), Repeat("x", 16).c_str()));
    EXPECT_FALSE(GlobMatch(sixteen.c_str(), Repeat("x", 40).c_str()));
    EXPECT_FALSE(GlobMatch(sixteen.c_str(), ""));
    EXPECT_TRUE(GlobMatch((Repeat("*x", 15) + "*").c_str(), Repeat("x", 20).c_str()))
        << "a sixteenth run with nothing behind it still takes the rest";
    // Depth 0 matches nothing, not even "a" against itself. "*c" needs depth 2 where a lone "*"
    // needs only 1.
    EXPECT_FALSE(GlobMatch("a", "a", 0));
    EXPECT_TRUE(GlobMatch("*", "abc", 1));
    EXPECT_FALSE(GlobMatch("*c", "abc", 1));
    EXPECT_TRUE(GlobMatch("*c", "abc", 2));
}

// Spreading 4000 characters over fifteen stars in every way would never finish, so this passes
// only if the matcher avoids that search.
TEST(GlobMatch, StaysFastWhereTryingEveryPositionWouldNot) {
    std::string pattern = Repeat("*a", 15) + "b";
    std::string text = Repeat("a", 4000);
    EXPECT_FALSE(GlobMatch(pattern.c_str(), text.c_str()));
    EXPECT_TRUE(GlobMatch(pattern.c_str(), (text + "b").c_str()));
}

// The matcher agrees with the recursive statement of the rules on many short patterns and
// texts over a small alphabet that makes classes, ranges, escapes and stars meet.
TEST(GlobMatch, AgreesWithTheRecursiveRules) {
    // The pattern alphabet holds every special character plus a byte above 0x7F. The text alphabet
    // holds what those can match literally.
    const std::string patternAlphabet = "ab*?[]-\\\x90";
    const std::string textAlphabet = "ab-]\\\x90";
    // The fixed seed makes a failing round repeat on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200000; ++round) {
        std::string pattern;
        std::string text;
        // Patterns run to 8 characters, texts to 6.
        int patternLength = static_cast<int>(random() % 9);
        int textLength = static_cast<int>(random() % 7);
        for (int i = 0; i < patternLength; ++i) {
            pattern += patternAlphabet[random() % patternAlphabet.size()];
        }
        for (int i = 0; i < textLength; ++i) {
            text += textAlphabet[random() % textAlphabet.size()];
        }
        // Small depths exercise the cut-off run; 16 is the depth every test uses.
        int depth = round % 4 == 0 ? TAG_GLOB_DEPTH : static_cast<int>(random() % 5);
        // The first disagreement stops the test and prints the pattern, text and depth that caused
        // it.
        ASSERT_EQ(GlobMatch(pattern.c_str(), text.c_str(), depth),
                  test::ReferenceGlob(pattern.c_str(), text.c_str(), depth))
            << "pattern '" << pattern << "' text '" << text << "' depth " << depth;
    }
}

} // namespace
} // namespace orvdsc::test
