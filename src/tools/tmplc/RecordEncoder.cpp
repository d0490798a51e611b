#include "tools/tmplc/RecordEncoder.h"

#include "template/TemplateFormat.h"

#include <string>

namespace orvdsc::tmplc {

namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutBytes(std::vector<uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Appends an op byte with the narrowest length field that holds the payload, then the payload.
// Lengths above 32 bits cannot occur: the caller bounds the whole template first.
void PutRecord(std::vector<uint8_t>& out, uint8_t kind, const std::vector<uint8_t>& payload) {
    if (payload.size() > 0xFFFF) {
        out.push_back(static_cast<uint8_t>(kind | OP_LONG_LENGTH));
        PutLittleEndian(out, payload.size(), 4);
    } else {
        out.push_back(kind);
        PutLittleEndian(out, payload.size(), 2);
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

void PutTagHeader(std::vector<uint8_t>& out, const TemplateNode& node) {
    auto nameByte = static_cast<uint8_t>(node.name.size());
    if (node.hasArgs) {
        nameByte |= TAG_HAS_ARGS;
    }
    out.push_back(nameByte);
    PutBytes(out, node.name);
    if (node.hasArgs) {
        PutLittleEndian(out, node.args.size(), 2);
        PutBytes(out, node.args);
    }
}

void PutBlock(std::vector<uint8_t>& out, const std::vector<TemplateNode>& nodes);

void PutNode(std::vector<uint8_t>& out, const TemplateNode& node) {
    std::vector<uint8_t> payload;
    switch (node.kind) {
    case TemplateNode::Kind::Text:
        PutBytes(payload, node.text);
        PutRecord(out, OP_TEXT, payload);
        return;
    case TemplateNode::Kind::Substitution:
        PutTagHeader(payload, node);
        PutRecord(out, OP_TAG, payload);
        return;
    case TemplateNode::Kind::Loop:
        PutTagHeader(payload, node);
        PutBlock(payload, node.body);
        PutRecord(out, OP_LOOP, payload);
        return;
    case TemplateNode::Kind::If:
        break;
    }
    PutTagHeader(payload, node);
    if (!node.hasElse) {
        PutBlock(payload, node.body);
        PutRecord(out, OP_IF, payload);
        return;
    }
    std::vector<uint8_t> thenPart;
    if (!node.body.empty()) {
        PutBlock(thenPart, node.body);
    }
    bool longThen = thenPart.size() > 0xFFFF;
    PutLittleEndian(payload, thenPart.size(), longThen ? 4 : 2);
    payload.insert(payload.end(), thenPart.begin(), thenPart.end());
    PutBlock(payload, node.elsePart);
    PutRecord(out, longThen ? OP_IF_ELSE_LONG : OP_IF_ELSE, payload);
}

void PutBlock(std::vector<uint8_t>& out, const std::vector<TemplateNode>& nodes) {
    for (const TemplateNode& node : nodes) {
        PutNode(out, node);
    }
    out.push_back(OP_END);
}

// The size that PutBlock will produce, computed first so that a template too large for the
// format is refused before anything is built. Each record costs at most 9 bytes of framing
// (op, 32-bit length, 32-bit then-length) on top of its contents.
uint64_t BoundBlock(const std::vector<TemplateNode>& nodes) {
    uint64_t size = 1;
    for (const TemplateNode& node : nodes) {
        size += 9 + node.text.size() + 1 + node.name.size() + 2 + node.args.size();
        size += BoundBlock(node.body) + BoundBlock(node.elsePart);
    }
    return size;
}

} // namespace

bool EncodeTemplate(const std::vector<TemplateNode>& nodes, std::vector<uint8_t>& out,
                    CompileError& error) {
    uint64_t bound = BoundBlock(nodes);
    if (bound > TEMPLATE_SIZE_MAX) {
        error = CompileError(0, "the template is too large: compiled templates are limited to " +
                                    std::to_string(TEMPLATE_SIZE_MAX) + " bytes");
        return false;
    }
    out.clear();
    out.reserve(bound);
    PutBlock(out, nodes);
    return true;
}

} // namespace orvdsc::tmplc
