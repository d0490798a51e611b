// The engine on Windows Sockets learns where each answer arrived: a device answering over
// loopback is listed with the loopback interface, and the diagnosis counts its answers there
// rather than on "not known".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/engine/DiscoveryDiagnosis.h"
#include "discovery/engine/NetInterface.h"
#include "engine/LoopbackIndex.h"
#include "integration/LoopbackRig.h"
#include "text/Status.h"

namespace orvdsc::test {
namespace {

using Events = std::vector<EngineEvent>;

// This is a linear search that returns null when no entry has the index. Index 0 is the entry for
// answers whose interface is "not known".
const InterfaceDiagnosis* ByIndex(const DiscoveryDiagnosis& diagnosis, uint32_t index) {
    for (const InterfaceDiagnosis& entry : diagnosis.interfaces) {
        if (entry.index == index) {
            return &entry;
        }
    }
    return nullptr;
}

TEST(EngineArrival, AnAnswerOverLoopbackIsPutOnTheLoopbackInterface) {
    const uint32_t loopbackIndex = LoopbackInterfaceIndex();
    // An index of 0 would mean that loopback could not be identified, and the later lookups depend
    // on it.
    ASSERT_NE(loopbackIndex, 0u);
    std::vector<NetInterface> listed;
    ASSERT_EQ(ListNetInterfaces(listed), ST_OK);
    std::string loopbackName;
    // Added events name the interface rather than its index, so the listed name for loopback is
    // what the check compares against.
    for (const NetInterface& entry : listed) {
        if (entry.index == loopbackIndex) {
            loopbackName = entry.name;
        }
    }
    ASSERT_FALSE(loopbackName.empty()) << "index " << loopbackIndex << " is not listed";

    ResponderThread device({"port=8080&descr=Lab%20printer"});
    ASSERT_EQ(device.openStatus, ST_OK);
    // The engine is configured to send its queries to this responder's port over loopback.
    LoopbackConfig loopback(device.responder.QueryPort());
    RunningEngine engine(loopback.config);
    ASSERT_EQ(engine.startStatus, ST_OK);
    EXPECT_TRUE(engine.discoverer.WaitUntil([&](const Events& events) {
        return HasAdded(events, "http://127.0.0.1:8080/", loopbackName.c_str());
    })) << "not listed with the interface \""
        << loopbackName << "\"";

    const DiscoveryDiagnosis diagnosis = engine.discoverer.Diagnosis();
    const InterfaceDiagnosis* onLoopback = ByIndex(diagnosis, loopbackIndex);
    ASSERT_NE(onLoopback, nullptr);
    EXPECT_GE(onLoopback->figures.AnswersAccepted(), 1u);
    const InterfaceDiagnosis* notKnown = ByIndex(diagnosis, 0);
    // The check passes only when there is no "not known" entry, or that entry received nothing.
    // Either way, every datagram was put on a known interface.
    EXPECT_TRUE(notKnown == nullptr || notKnown->figures.DatagramsReceived() == 0);
}

} // namespace
} // namespace orvdsc::test
