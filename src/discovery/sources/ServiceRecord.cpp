/*
 * Gives records a deep copy and a content comparison, and builds attribute lists node by node,
 * each node owning copies of its name and value.
 */
#include "discovery/sources/ServiceRecord.h"

#include "text/Memory.h"
#include "text/StringUtil.h"

namespace orvdsc {

bool AppendAttr(AttrListBuilder& builder, const char* name, const char* value) {
    // The CString holders free both copies on every early return; release hands them over only
    // once the node exists.
    CString nameCopy(DupString(name));
    CString valueCopy(DupString(value));
    if (!nameCopy || !valueCopy) {
        return false;
    }
    auto* node = static_cast<AttrNode*>(MemAlloc(sizeof(AttrNode)));
    if (node == nullptr) {
        return false;
    }
    node->name = nameCopy.release();
    node->value = valueCopy.release();
    AttrListAppend(builder, node);
    return true;
}

AttrList CopyAttrList(AttrList list) {
    AttrListBuilder builder;
    for (AttrNode* node = list; node != nullptr; node = node->next) {
        if (!AppendAttr(builder, node->name, node->value)) {
            // A failed copy frees the nodes appended so far, so the caller gets null rather than a
            // partial list.
            AttrListFree(builder.head);
            return nullptr;
        }
    }
    return builder.head;
}

// ServiceRecord declares only move operations, so its copy constructor is deleted and copies must
// go through this.
ServiceRecord ServiceRecord::Clone() const {
    ServiceRecord copy;
    copy.source = source;
    copy.key = key;
    copy.address = address;
    copy.scheme = scheme;
    copy.port = port;
    copy.path = path;
    copy.descr = descr;
    copy.deviceClass = deviceClass;
    copy.iconUrl = iconUrl;
    copy.attributes.reset(CopyAttrList(attributes.get()));
    copy.interfaceName = interfaceName;
    return copy;
}

bool ServiceRecord::SameContent(const ServiceRecord& other) const {
    return address == other.address && scheme == other.scheme && port == other.port &&
           path == other.path && descr == other.descr && deviceClass == other.deviceClass &&
           iconUrl == other.iconUrl && interfaceName == other.interfaceName &&
           AttrListEqual(attributes.get(), other.attributes.get());
}

} // namespace orvdsc
