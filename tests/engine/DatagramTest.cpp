/*
 * Checks the query writer and the response parser. Compose runs ComposeQuery into a buffer one
 * byte longer than the writer is told, filled with '#', so any write past the capacity shows up in
 * that guard byte. The composing cases cover field order, percent-encoding, running out of room
 * and running out of memory. Each response case goes through JudgeResponse and ParseResponse, each
 * on its own copy of the bytes with one spare byte after the length. This checks that both give
 * the same accept or reject and that the verdict names the first broken rule.
 */
#include "discovery/engine/Datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RecordingDiscoverer.h"
#include "text/Memory.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

// Returns only the writer.used bytes, so after a failure the test sees exactly what was written
// before it.
std::string Compose(uint32_t capacity, uint16_t boundPort, const char* const* classes,
                    int& status) {
    std::vector<char> buffer(capacity + 1, '#');
    QueryWriter writer(buffer.data(), capacity);
    // The cases show that 1175 is the port compared against: a bound port equal to it adds no
    // %5Fresp%5Fport field.
    status = ComposeQuery(writer, boundPort, 1175, classes);
    // Nothing may be written beyond the capacity.
    EXPECT_EQ(buffer[capacity], '#');
    return std::string(buffer.data(), writer.used);
}

TEST(ComposeQuery, WritesTheFieldsInOrderAndEncoded) {
    const char* const printer[] = {"printer", nullptr};
    const char* const none[] = {nullptr};
    const char* const two[] = {"web-cam", "a b", nullptr};
    // Both a null class list and an empty one give no class field. '_' is encoded as %5F, '-' as
    // %2D and a space as %20.
    struct Case {
        uint16_t boundPort;
        const char* const* classes;
        const char* expected;
    } cases[] = {
        {1175, nullptr, "ORVQ%5Fdp%5Fvers=1"},
        {1175, none, "ORVQ%5Fdp%5Fvers=1"},
        {1175, printer, "ORVQ%5Fdp%5Fvers=1&class=printer"},
        {50321, nullptr, "ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=50321"},
        {50321, printer, "ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=50321&class=printer"},
        {7, two, "ORVQ%5Fdp%5Fvers=1&%5Fresp%5Fport=7&class=web%2Dcam&class=a%20b"},
    };
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(Compose(1380, c.boundPort, c.classes, status), c.expected);
        EXPECT_EQ(status, ST_OK);
    }
}

// The base query "ORVQ%5Fdp%5Fvers=1" is 18 bytes, so a capacity of 18 fits and 17 does not. With
// port 50321 and the printer class, 18 + 21 for "&%5Fresp%5Fport=50321" + 14 for "&class=printer"
// gives 53, so 52 fails.
TEST(ComposeQuery, StopsWithNoRoomAtTheFirstFieldThatDoesNotFit) {
    int status = -1;
    EXPECT_EQ(Compose(18, 1175, nullptr, status), "ORVQ%5Fdp%5Fvers=1"); // fills it exactly
    EXPECT_EQ(status, ST_OK);
    Compose(20, 1175, nullptr, status);
    EXPECT_EQ(status, ST_OK);
    // What was written before the failing piece stays in the buffer; it is never sent.
    Compose(17, 1175, nullptr, status);
    EXPECT_EQ(status, ST_NO_ROOM);
    const char* const printer[] = {"printer", nullptr};
    Compose(52, 50321, printer, status);
    EXPECT_EQ(status, ST_NO_ROOM);
    EXPECT_EQ(Compose(53, 50321, printer, status).size(), 53u);
    EXPECT_EQ(status, ST_OK);
    // Even "ORVQ" needs 4 bytes; the empty result shows a piece that does not fit leaves no
    // partial bytes.
    EXPECT_EQ(Compose(3, 1175, nullptr, status), "");
    EXPECT_EQ(status, ST_NO_ROOM);
}

TEST(ComposeQuery, ReportsExhaustedMemoryForAnEncoding) {
    char buffer[64];
    QueryWriter writer(buffer, sizeof buffer);
    // Allocation fails from the first request, so the first encoding fails. The limit is reset
    // before the check so later tests allocate normally.
    MemFailAfter(0);
    int status = ComposeQuery(writer, 1175, 1175, nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(status, ST_NO_MEMORY);
}

struct ParseCase {
    std::string datagram;
    ResponseVerdict verdict;
    uint32_t port;
    const char* attributes;
};

constexpr ResponseVerdict ANSWER = ResponseVerdict::ANSWER;
constexpr ResponseVerdict NOT_AN_ANSWER = ResponseVerdict::NOT_AN_ANSWER;
constexpr ResponseVerdict NO_PORT = ResponseVerdict::NO_PORT;
constexpr ResponseVerdict WRONG_VERSION = ResponseVerdict::WRONG_VERSION;

// Each datagram is judged by JudgeResponse, which names the first rule it breaks (the engine
// counts rejections by it), and by ParseResponse, which accepts exactly the answers.
TEST(ParseResponse, AcceptsOnlyWellFormedAnswersAndNamesTheBrokenRule) {
    // The port value is read leniently: trailing junk is dropped ("8080x" gives 8080), no digits
    // give 0, a leading '+' is accepted, "-1" wraps to 4294967295, overflow stops at 4294967295,
    // and values above 65535 are kept. An embedded NUL ends the datagram. A repeated port means
    // NO_PORT, but a repeated version passes. The version must be exactly "1". A field without
    // '=', or a prefix other than "ORVP" in that case, means NOT_AN_ANSWER. '+' decodes to a
    // space.
    const ParseCase cases[] = {
        {"ORVPport=8080&_dp_vers=1&scheme=https&class=printer", ANSWER, 8080,
         "port=8080&_dp_vers=1&scheme=https&class=printer"},
        {"ORVPport=80&_dp_vers=1", ANSWER, 80, "port=80&_dp_vers=1"},
        {"ORVP%5Fdp%5Fvers=1&port=80", ANSWER, 80, "_dp_vers=1&port=80"},
        {"ORVPport=80&_dp_vers=1&_dp_vers=2", ANSWER, 80, "port=80&_dp_vers=1&_dp_vers=2"},
        {"ORVPport=8080x&_dp_vers=1", ANSWER, 8080, nullptr},
        {"ORVPport=abc&_dp_vers=1", ANSWER, 0, nullptr},
        {"ORVPport=+81&_dp_vers=1", ANSWER, 81, nullptr},
        {"ORVPport=-1&_dp_vers=1", ANSWER, 4294967295u, nullptr},
        {"ORVPport=99999999999&_dp_vers=1", ANSWER, 4294967295u, nullptr},
        {"ORVPport=65616&_dp_vers=1", ANSWER, 65616, nullptr},
        {std::string("ORVPport=80&_dp_vers=1\0&port=81", 31), ANSWER, 80, "port=80&_dp_vers=1"},
        {"ORVPdescr=a+b%21&port=1&_dp_vers=1", ANSWER, 1, "descr=a b!&port=1&_dp_vers=1"},
        {"ORVP", NO_PORT, 0, nullptr},
        {"ORV", NOT_AN_ANSWER, 0, nullptr},
        {"", NOT_AN_ANSWER, 0, nullptr},
        {"ORVPx", NOT_AN_ANSWER, 0, nullptr},
        {"orvpport=80&_dp_vers=1", NOT_AN_ANSWER, 0, nullptr},
        {"ORVQport=80&_dp_vers=1", NOT_AN_ANSWER, 0, nullptr},
        {"ORVQ%5Fdp%5Fvers=1", NOT_AN_ANSWER, 0, nullptr},
        {"ORVPport=80&port=81&_dp_vers=1", NO_PORT, 0, nullptr},
        {"ORVP_dp_vers=1", NO_PORT, 0, nullptr},
        {"ORVPport=80", WRONG_VERSION, 0, nullptr},
        {"ORVPport=80&_dp_vers=01", WRONG_VERSION, 0, nullptr},
        {"ORVPport=80&_dp_vers=1.0", WRONG_VERSION, 0, nullptr},
        {"ORVPport=80&_dp_vers=2", WRONG_VERSION, 0, nullptr},
        {"ORVPport=80&_dp_vers=1&note", NOT_AN_ANSWER, 0, nullptr},
        {std::string("ORVP\0port=80&_dp_vers=1", 24), NO_PORT, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.datagram);
        std::vector<char> buffer(c.datagram.begin(), c.datagram.end());
        buffer.push_back('#'); // the spare byte that receives the NUL
        std::vector<char> again = buffer;
        // Non-null and arbitrary starting values let the test see that a rejection resets the list
        // to nullptr.
        AttrList list = reinterpret_cast<AttrList>(1);
        uint32_t port = 12345;
        const auto length = static_cast<uint32_t>(c.datagram.size());
        EXPECT_EQ(JudgeResponse(buffer.data(), length, list, port), c.verdict);
        if (c.verdict == ANSWER) {
            EXPECT_EQ(port, c.port);
            if (c.attributes != nullptr) {
                EXPECT_EQ(test::JoinAttributes(list), c.attributes);
            }
            AttrListFree(list);
        } else {
            EXPECT_EQ(list, nullptr);
        }
        list = reinterpret_cast<AttrList>(1);
        // ParseResponse returns true exactly when JudgeResponse's verdict is ANSWER.
        EXPECT_EQ(ParseResponse(again.data(), length, list, port), c.verdict == ANSWER);
        AttrListFree(list);
    }
}

} // namespace
} // namespace orvdsc::test
