/*
 * Publishes DNS-SD services for the tests through an Avahi client that runs on a GLib poll bound
 * to the given main context, so its work happens only while that context is iterated. The client's
 * state callback keeps `running` up to date, and `Running()` reports it. Each published service
 * gets an entry group of its own, stored under its name joined to its type. UpdateTxt and Withdraw
 * look the group up under that same key. Publishing is meant to wait until `Running()` holds;
 * before that the daemon may refuse the group.
 */
#include "sources/AvahiPublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/strlst.h>
#include <avahi-glib/glib-watch.h>

namespace orvdsc::test {
namespace {

// Builds an Avahi string list from TXT strings of any bytes, embedded NULs included, since each
// one is added with its explicit size; an empty vector gives a null list.
AvahiStringList* TxtList(const std::vector<std::string>& txt) {
    AvahiStringList* list = nullptr;
    // Each add puts the string in front: add the last first to keep the given order.
    for (auto it = txt.rbegin(); it != txt.rend(); ++it) {
        list = avahi_string_list_add_arbitrary(list, reinterpret_cast<const uint8_t*>(it->data()),
                                               it->size());
    }
    return list;
}

} // namespace

AvahiPublisher::AvahiPublisher(GMainContext* context) {
    poll = avahi_glib_poll_new(context, G_PRIORITY_DEFAULT);
    int error = 0;
    // With AVAHI_CLIENT_NO_FAIL the client is created even when no daemon is there yet, and the
    // state callback reports when the daemon comes and goes.
    client = avahi_client_new(
        avahi_glib_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
        [](AvahiClient*, AvahiClientState state, void* data) {
            // Only `running` is touched here, because the callback can run before `client` has
            // been assigned.
            static_cast<AvahiPublisher*>(data)->running = state == AVAHI_CLIENT_S_RUNNING;
        },
        this, &error);
}

AvahiPublisher::~AvahiPublisher() {
    // Groups are freed first and the poll last, since the groups belong to the client and the
    // client runs on the poll.
    for (auto& [name, group] : groups) {
        avahi_entry_group_free(group);
    }
    if (client != nullptr) {
        avahi_client_free(client);
    }
    if (poll != nullptr) {
        avahi_glib_poll_free(poll);
    }
}

bool AvahiPublisher::Publish(const std::string& name, const char* type, uint16_t port,
                             const std::vector<std::string>& txt) {
    if (client == nullptr) {
        return false;
    }
    AvahiEntryGroup* group = avahi_entry_group_new(
        client, [](AvahiEntryGroup*, AvahiEntryGroupState, void*) {}, this);
    if (group == nullptr) {
        return false;
    }
    AvahiStringList* list = TxtList(txt);
    // The null domain and host leave both to Avahi's defaults, so the service is announced on the
    // daemon's own host name.
    int result = avahi_entry_group_add_service_strlst(
        group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0), name.c_str(),
        type, nullptr, nullptr, port, list);
    // The list is freed before the result is checked, so neither path leaks it.
    avahi_string_list_free(list);
    // The commit runs only when the add succeeded; a group that failed is freed and never
    // recorded.
    if (result < 0 || avahi_entry_group_commit(group) < 0) {
        avahi_entry_group_free(group);
        return false;
    }
    // The key is the name and type joined with no separator, e.g. "Plain" and "_http._tcp" give
    // "Plain_http._tcp".
    groups[name + type] = group;
    return true;
}

bool AvahiPublisher::UpdateTxt(const std::string& name, const char* type,
                               const std::vector<std::string>& txt) {
    auto found = groups.find(name + type);
    if (found == groups.end()) {
        return false;
    }
    AvahiStringList* list = TxtList(txt);
    int result = avahi_entry_group_update_service_txt_strlst(
        found->second, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, static_cast<AvahiPublishFlags>(0),
        name.c_str(), type, nullptr, list);
    avahi_string_list_free(list);
    // Avahi reports errors as negative codes, so any negative result becomes false.
    return result >= 0;
}

void AvahiPublisher::Withdraw(const std::string& name, const char* type) {
    auto found = groups.find(name + type);
    if (found == groups.end()) {
        return;
    }
    avahi_entry_group_free(found->second);
    groups.erase(found);
}

} // namespace orvdsc::test
