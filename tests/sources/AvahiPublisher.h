#pragma once

#include <glib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiGLibPoll;

namespace orvdsc::test {

// Publishes DNS-SD services through the daemon, each in its own entry group, with TXT strings
// of any bytes: the devices of the DNS-SD tests.
class AvahiPublisher {
  public:
    explicit AvahiPublisher(GMainContext* context);
    ~AvahiPublisher();
    AvahiPublisher(const AvahiPublisher&) = delete;
    AvahiPublisher& operator=(const AvahiPublisher&) = delete;

    bool Running() const { return running; }
    // Adds and commits a service on every interface, IPv4; false when the daemon refused it.
    bool Publish(const std::string& name, const char* type, uint16_t port,
                 const std::vector<std::string>& txt);
    bool UpdateTxt(const std::string& name, const char* type, const std::vector<std::string>& txt);
    void Withdraw(const std::string& name, const char* type);

  private:
    AvahiGLibPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    bool running = false;
    std::map<std::string, AvahiEntryGroup*> groups;
};

} // namespace orvdsc::test
