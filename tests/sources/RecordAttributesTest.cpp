// The attributes a view renders for records of other protocols, and our own endpoints as records.

#include "discovery/sources/RecordAttributes.h"
#include "discovery/sources/ServiceUrlCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Builds a record with scheme "http". The address text must be a canonical dotted quad, since the
// parsed optional is dereferenced without a check.
ServiceRecord Record(ServiceSource source, const std::string& key, const char* address,
                     uint16_t port, const char* path = "/", const char* descr = "d") {
    ServiceRecord record;
    record.source = source;
    record.key = key;
    record.address = *ParseDottedQuad(address);
    record.scheme = "http";
    record.port = port;
    record.path = path;
    record.descr = descr;
    return record;
}

// The record's own port, scheme, descr and class come first, in that order. TXT entries named
// scheme, class, icon_loc or icon_file are left out, so a TXT "scheme=javascript" cannot replace
// "http". Other entries such as note and path follow in their order with their text unchanged.
TEST(RecordAttributes, TheSourcesFindingsComeFirstAndTxtCannotShadowThem) {
    ServiceRecord record = Record(ServiceSource::DnsSd, "a", "10.0.0.5", 631, "/", "<b>Lab</b>");
    record.deviceClass = "urn:schemas-upnp-org:device:Printer:1";
    AttrListBuilder txt;
    ASSERT_TRUE(AppendAttr(txt, "scheme", "javascript"));
    ASSERT_TRUE(AppendAttr(txt, "icon_loc", "resource"));
    ASSERT_TRUE(AppendAttr(txt, "icon_file", "spinner"));
    ASSERT_TRUE(AppendAttr(txt, "class", "camera"));
    ASSERT_TRUE(AppendAttr(txt, "note", "\"><script>x</script>"));
    ASSERT_TRUE(AppendAttr(txt, "path", "/ipp"));
    // The record's attribute pointer takes the builder's list, and txt is not used afterwards.
    record.attributes.reset(txt.head);

    AttrListPtr attributes(RecordAttributes(record));
    std::vector<std::string> pairs;
    for (AttrNode* node = attributes.get(); node != nullptr; node = node->next) {
        pairs.push_back(std::string(node->name) + "=" + node->value);
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"port=631", "scheme=http", "descr=<b>Lab</b>",
                                               "class=urn:schemas-upnp-org:device:Printer:1",
                                               "note=\"><script>x</script>", "path=/ipp"}));
}

TEST(RecordAttributes, OurOwnEndpointBecomesARecordWithTheEnginesUrl) {
    AttrListBuilder answer;
    ASSERT_TRUE(AppendAttr(answer, "port", "8080"));
    ASSERT_TRUE(AppendAttr(answer, "descr", "Lab printer"));
    ASSERT_TRUE(AppendAttr(answer, "class", "printer"));
    AttrListPtr owned(answer.head);
    ServiceRecord record = OrvpRecord(*ParseDottedQuad("192.168.1.20"), 8080, "https", owned.get());
    EXPECT_EQ(record.key, "192.168.1.20:8080");
    EXPECT_EQ(BuildServiceUrl(record.scheme, record.address, record.port, record.path),
              "https://192.168.1.20:8080/");
    EXPECT_EQ(record.descr, "Lab printer");
    EXPECT_EQ(record.deviceClass, "printer");
    EXPECT_TRUE(AttrListEqual(record.attributes.get(), owned.get()));
    ServiceRecord copy = record.Clone();
    EXPECT_TRUE(copy.SameContent(record));
    // Dropping only the attributes makes SameContent false, so the attribute list takes part in
    // the comparison.
    copy.attributes.reset();
    EXPECT_FALSE(copy.SameContent(record));
}

} // namespace
} // namespace orvdsc::test
