/*
 * Exercises ListScope, which answers tags named by its prefix and a dash by reading a parsed
 * attribute list. Each test builds template records with the builder helpers, runs them through
 * Evaluate with a chain of scopes, and checks the final status and the sink's text. The cases
 * cover substitutions, for-each loops and the current item, the test tags and their arguments, a
 * subclass that supplies nodes through Lookup, and tags with other prefixes passing outward.
 */
#include "template/ListScope.h"

#include "template/TemplateBuilder.h"
#include "template/TemplateHarness.h"
#include "text/AttrList.h"
#include "text/Status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

using namespace test;

// ParseQueryString takes a writable char pointer, so the literal is first copied into a local
// string; the AttrListPtr owns the returned list.
AttrListPtr List(const char* text) {
    std::string copy = text;
    return AttrListPtr(ParseQueryString(copy.data()));
}

// Evaluates `bytes` with an "attr" scope over `listText`.
Evaluation WithList(const char* listText, const std::string& bytes) {
    AttrListPtr list = List(listText);
    ListScope scope(list.get(), "attr");
    return Evaluate(bytes, {&scope});
}

// The outcome of one test tag: "T", "F" or the status that ended the evaluation.
std::string TestOutcome(const char* listText, const char* test, const char* args) {
    // Wraps the test in an if-else whose branches print T and F. A failing status is turned into
    // its decimal digits, which is why some cases below expect numbers such as 8 or 101.
    Evaluation result = WithList(listText, IfElse(test, args, Text("T"), Text("F")));
    return result.status == ST_OK ? result.sink.Text() : std::to_string(result.status);
}

TEST(ListScope, Substitutions) {
    struct Case {
        const char* list;
        std::string bytes;
        int status;
        std::string output;
    };
    // A missing name falls back to default when one is given and fails with ST_NOT_FOUND
    // otherwise. A repeated name yields its first value, and quote=html escapes '<'. An attr- name
    // with an unknown or misplaced operation fails with ST_BAD_ARG, while attr- alone, attrval and
    // an unrelated name end in TAG_UNKNOWN.
    const Case cases[] = {
        {"descr=Printer&loc=Lab", Sub("attr-val", "name=descr"), ST_OK, "Printer"},
        {"descr=Printer&loc=Lab", Sub("attr-val", "name=model&default=n/a"), ST_OK, "n/a"},
        {"descr=Printer&loc=Lab", Sub("attr-val", "name=model"), ST_NOT_FOUND, ""},
        {"descr=Printer", Sub("attr-val"), ST_NOT_FOUND, ""},
        {"d=a<b", Sub("attr-val", "name=d&quote=html"), ST_OK, "a&lt;b"},
        {"d=1&d=2", Sub("attr-val", "name=d"), ST_OK, "1"},
        {"d=x", Sub("attr-current"), ST_BAD_ARG, ""},
        {"d=x", Sub("attr-foo"), ST_BAD_ARG, ""},
        {"d=x", Sub("attr-exists", "name=d"), ST_BAD_ARG, ""},
        {"d=x", Sub("attr-"), TAG_UNKNOWN, ""},
        {"d=x", Sub("attrval"), TAG_UNKNOWN, ""},
        {"d=x", Sub("moniker"), TAG_UNKNOWN, ""},
    };
    for (const Case& c : cases) {
        Evaluation result = WithList(c.list, c.bytes);
        EXPECT_EQ(result.status, c.status) << c.list;
        // Output is compared for failing cases as well, and those must have written nothing.
        EXPECT_EQ(result.sink.Text(), c.output) << c.list;
    }
}

TEST(ListScope, ForEachVisitsEveryNodeInOrder) {
    // Prints the current item's name, '=' and a value. attr-val without a name looks up the
    // current item's name, which is why a repeated name prints its first value on both passes.
    std::string body = Sub("attr-current") + Text("=") + Sub("attr-val") + Text(";");
    EXPECT_EQ(WithList("descr=Printer&loc=Lab", Loop("attr-for-each", nullptr, body)).sink.Text(),
              "descr=Printer;loc=Lab;");
    Evaluation empty = WithList("", Loop("attr-for-each", nullptr, body));
    EXPECT_EQ(empty.status, ST_OK);
    EXPECT_EQ(empty.sink.Text(), "");
    EXPECT_EQ(WithList("p=1&p=2", Loop("attr-for-each", nullptr, body)).sink.Text(), "p=1;p=1;")
        << "a duplicate name is looked up again and finds its first value";
    // attr-each is not a loop operation of this scope, so the loop tag is refused.
    EXPECT_EQ(WithList("a=1", Loop("attr-each", nullptr, body)).status, ST_BAD_ARG);
}

TEST(ListScope, NestedLoopsRestoreTheOuterItem) {
    std::string inner = Loop("attr-for-each", nullptr, Sub("attr-current"));
    std::string bytes =
        Loop("attr-for-each", nullptr,
             Sub("attr-current") + Text("(") + inner + Text(")") + Sub("attr-current") + Text(" "));
    // The outer item is printed before and after the inner loop, so the text shows it is restored:
    // a, then ab from the inner loop, then a again, and the same for b. The trailing attr-current
    // runs after both loops have ended.
    Evaluation result = WithList("a=1&b=2", bytes + Sub("attr-current"));
    EXPECT_EQ(result.sink.Text(), "a(ab)a b(ab)b ");
    EXPECT_EQ(result.status, ST_BAD_ARG) << "outside every loop there is no current item again";
}

TEST(ListScope, TestsSeeAMissingAttributeAsEmpty) {
    struct Case {
        const char* list;
        const char* test;
        const char* args;
        std::string outcome;
    };
    // A missing attribute counts as an empty value: attr-empty and attr-blank are true for it, and
    // attr-length sees 0. Comparisons read as attribute, operator, argument, e.g. abc with len=0x4
    // and is=< checks 3 < 4, and -4294967293 wraps to 3. attr-number reads base prefixes unless
    // base is given (0x1F is 31, 010 is 8, base=10 stops at x and gives 0) and clamps to the
    // 32-bit signed range. attr-match is case-sensitive. not=1 inverts it, but an empty not does
    // not. '!' inside a class is an ordinary member, so [!P] matches P.
    const Case cases[] = {
        {"descr=Printer", "attr-exists", "name=descr", "T"},
        {"descr=Printer", "attr-exists", "name=model", "F"},
        {"descr=Printer", "attr-exists", nullptr, "F"},
        {"descr=", "attr-empty", "name=descr", "T"},
        {"descr=x", "attr-empty", "name=descr", "F"},
        {"", "attr-empty", "name=x", "T"},
        {"", "attr-blank", "name=x", "T"},
        {"b=%20%09", "attr-blank", "name=b", "T"},
        {"b=%20a", "attr-blank", "name=b", "F"},
        {"", "attr-length", "name=x&len=0&is==", "T"},
        {"s=abc", "attr-length", "name=s&len=3&is=>", "F"},
        {"s=abc", "attr-length", "name=s&len=3&is=<", "F"},
        {"s=abc", "attr-length", "name=s&len=3&is==", "T"},
        {"s=abc", "attr-length", "name=s&len=0x4&is=<", "T"},
        {"s=abc", "attr-length", "name=s&len=3&is=!", "8"},
        // "len" is read as a 32-bit strtoul reads it: wrapped negatives, saturated large values.
        {"s=abc", "attr-length", "name=s&len=-4294967293&is==", "T"},
        {"s=abc", "attr-length", "name=s&len=4294967299&is==", "F"},
        {"s=abc", "attr-length", "name=s&len=4294967296&is=<", "T"},
        {"s=abc", "attr-length", "name=s&len=18446744073709551617&is=<", "T"},
        {"s=abc", "attr-length", "name=s&len=18446744073709551619&is==", "F"},
        {"s=abc", "attr-length", "name=s&len=-1&is=<", "T"},
        {"s=abc", "attr-length", "name=s&is==", "8"},
        {"s=abc", "attr-length", "name=s&len=3", "8"},
        {"n=0x1F", "attr-number", "name=n&value=31&is==", "T"},
        {"n=0x1F", "attr-number", "name=n&base=10&value=31&is==", "F"},
        {"n=0x1F", "attr-number", "name=n&base=10&value=0&is==", "T"},
        {"n=-5", "attr-number", "name=n&value=3&is=<", "T"},
        {"n=ff", "attr-number", "name=n&base=16&value=FF&is==", "T"},
        {"n=ff", "attr-number", "name=n&base=16&value=255&is=<", "T"}, // 255 is 0x255 here
        {"n=010", "attr-number", "name=n&value=8&is==", "T"},
        {"n=99999999999", "attr-number", "name=n&value=2147483647&is==", "T"},
        {"n=-99999999999", "attr-number", "name=n&value=-2147483648&is==", "T"},
        {"n=5", "attr-number", "name=n&is==", "8"},
        {"n=5", "attr-number", "name=n&value=5", "8"},
        {"n=5", "attr-number", "name=n&value=5&is=~", "8"},
        {"d=Printer", "attr-match", "name=d&pattern=P*", "T"},
        {"d=Printer", "attr-match", "name=d&pattern=p*", "F"},
        {"d=Printer", "attr-match", "name=d&pattern=P*&not=1", "F"},
        {"d=Printer", "attr-match", "name=d&pattern=x*&not=", "T"},
        {"d=Printer", "attr-match", "name=d&pattern=*er", "T"},
        {"d=Printer", "attr-match", "name=d&pattern=Pr?nter", "T"},
        {"d=Printer", "attr-match", "name=d&pattern=[O-Q]rinter", "T"},
        {"d=Printer", "attr-match", "name=d&pattern=[!P]rinter", "T"},
        {"d=Printer", "attr-match", "name=d", "8"},
        {"d=Printer", "attr-frobnicate", "name=d", "8"},
        {"d=Printer", "other-match", "name=d&pattern=*", "101"},
    };
    // A null args pointer means the tag has no argument block at all, not an empty one.
    for (const Case& c : cases) {
        EXPECT_EQ(TestOutcome(c.list, c.test, c.args), c.outcome)
            << c.list << " " << c.test << " " << (c.args != nullptr ? c.args : "");
    }
}

TEST(ListScope, TestsInsideALoopUseTheCurrentItem) {
    std::string body = IfElse("attr-empty", nullptr, Text("-"), Sub("attr-val")) +
                       If("attr-exists", nullptr, Text("!"));
    // For a=x&b=&c=y the empty test sees b's empty value and prints '-', and attr-exists holds for
    // each item, giving x!-!y!.
    EXPECT_EQ(WithList("a=x&b=&c=y", Loop("attr-for-each", nullptr, body)).sink.Text(), "x!-!y!");
}

// A derived scope that supplies values of its own through Lookup.
class ComputedScope : public ListScope {
  public:
    // Built over no list with the prefix ep. The test below relies on the overridden Lookup for
    // every answer.
    ComputedScope() : ListScope(nullptr, "ep") {}
    const AttrNode* Lookup(const char* name) override {
        return std::string(name) == "answer" ? &node : nullptr;
    }

  private:
    // AttrNode takes its name, value and next link as char pointers, hence the const_cast over
    // literals. The null next link makes this a single node.
    AttrNode node{const_cast<char*>("answer"), const_cast<char*>("42"), nullptr};
};

// val, exists and number each find answer=42 although the scope has no list, which shows all three
// go through Lookup.
TEST(ListScope, EveryOperationFindsNodesThroughLookup) {
    ComputedScope scope;
    Evaluation result =
        Evaluate(Sub("ep-val", "name=answer") + If("ep-exists", "name=answer", Text("+")) +
                     If("ep-number", "name=answer&value=42&is==", Text("=")),
                 {&scope});
    EXPECT_EQ(result.status, ST_OK);
    EXPECT_EQ(result.sink.Text(), "42+=");
}

TEST(ListScope, ScopesWithOtherPrefixesPassToTheOuterOne) {
    AttrListPtr outerList = List("k=outer");
    AttrListPtr innerList = List("k=inner");
    ListScope outer(outerList.get(), "attr");
    ListScope inner(innerList.get(), "dev");
    // The last scope listed is the innermost. A tag is offered to it first and moves outward when
    // the prefix does not match, so attr-val reaches outer and dev-val stays with inner.
    Evaluation result =
        Evaluate(Sub("attr-val", "name=k") + Sub("dev-val", "name=k"), {&outer, &inner});
    EXPECT_EQ(result.sink.Text(), "outerinner");
}

} // namespace
} // namespace orvdsc::test
