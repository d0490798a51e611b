/*
 * Builds a device's answer datagram from its query-string fields once, and owns the parsed field
 * list, freeing it on destruction, on move assignment and when Define replaces it. Matches
 * compares a query's "class" fields with the device's own.
 */
#include "discovery/device/DeviceRecord.h"

#include <cstring>
#include <utility>
#include <vector>

#include "discovery/engine/Datagram.h"
#include "text/ByteSink.h"
#include "text/Status.h"

namespace orvdsc {

namespace {

// Collects the answer's bytes, refusing to grow beyond the longest answer.
class AnswerSink final : public ByteSink {
  public:
    explicit AnswerSink(std::string& output) : text(output) {}
    // A write that would pass MAX_ANSWER_LENGTH is refused whole with ST_NO_ROOM, so Define
    // reports an overlong answer instead of truncating it.
    [[nodiscard]] int Write(uint32_t length, const void* bytes) override {
        if (text.size() + length > DeviceRecord::MAX_ANSWER_LENGTH) {
            return ST_NO_ROOM;
        }
        text.append(static_cast<const char*>(bytes), length);
        return ST_OK;
    }

  private:
    std::string& text;
};

} // namespace

// The moved-from record keeps a null list, so its destructor frees nothing.
DeviceRecord::DeviceRecord(DeviceRecord&& other) noexcept
    : fields(std::exchange(other.fields, nullptr)), answer(std::move(other.answer)),
      sourceAddress(other.sourceAddress) {}

DeviceRecord& DeviceRecord::operator=(DeviceRecord&& other) noexcept {
    if (this != &other) {
        AttrListFree(fields);
        fields = std::exchange(other.fields, nullptr);
        answer = std::move(other.answer);
        sourceAddress = other.sourceAddress;
    }
    return *this;
}

DeviceRecord::~DeviceRecord() {
    AttrListFree(fields);
}

int DeviceRecord::Define(const char* text, uint32_t source) {
    // The parser gets a writable copy of the text, NUL included.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    AttrListPtr parsed(ParseQueryString(copy.data()));
    if (!parsed) {
        return ST_MALFORMED;
    }
    AttrNode* portField = AttrListFind(parsed.get(), "port");
    // Searching again from the node after the first "port" finds a repeat, so "port=1&port=2"
    // fails.
    if (portField == nullptr || AttrListFind(portField->next, "port") != nullptr) {
        return ST_BAD_ARG;
    }
    // The answer is built apart and the record changes only after every write succeeded, so a
    // failed Define leaves the previous device intact.
    std::string made;
    AnswerSink sink(made);
    int status = sink.Write(sizeof RESPONSE_MAGIC, RESPONSE_MAGIC);
    QueryFieldWriter writer(sink);
    for (AttrNode* node = parsed.get(); node != nullptr && status == ST_OK; node = node->next) {
        status = writer.AddField(node->name, node->value);
    }
    // Appended after the given fields, and only when the caller supplied no version.
    if (status == ST_OK && AttrListFind(parsed.get(), "_dp_vers") == nullptr) {
        status = writer.AddField("_dp_vers", "1");
    }
    if (status != ST_OK) {
        return status;
    }
    AttrListFree(fields);
    fields = parsed.release();
    answer = std::move(made);
    sourceAddress = source;
    return ST_OK;
}

bool DeviceRecord::Matches(AttrList queryFields) const {
    bool named = false;
    for (AttrNode* wanted = queryFields; wanted != nullptr; wanted = wanted->next) {
        if (std::strcmp(wanted->name, "class") != 0) {
            continue;
        }
        named = true;
        for (AttrNode* own = fields; own != nullptr; own = own->next) {
            if (std::strcmp(own->name, "class") == 0 &&
                std::strcmp(own->value, wanted->value) == 0) {
                return true;
            }
        }
    }
    // A query with "class" fields but no match ends here with false; one naming no class matches
    // every device.
    return !named;
}

} // namespace orvdsc
