// Compiles a build's content into C++: resources as byte arrays, the string table and, for
// variants, discovery defaults, behind GetProgramContent(). Later entries of the same resource
// or string replace earlier ones, so a variant is the shipping list followed by its changes.
//
// Usage: orvdsc-embed --output FILE.cpp --variant NAME [--strings FILE]...
//          [--string ID=TEXT]...            (an empty TEXT removes the entry)
//          [--resource TYPE NAME PATH]...   (file contents)
//          [--text TYPE NAME TEXT]...       (the text's bytes, no terminator)
//          [--wide-text TYPE NAME TEXT]...  (as --text; UTF-16LE in the resource script)
//          [--rtf TYPE NAME PATH]...        (a plain text file as an RTF document)
//          [--list TYPE NAME ITEM,ITEM...]  (each item followed by a NUL byte)
//          [--remove TYPE NAME]...
//          [--discovery KEY=VALUE]...       (query-port, response-port, option, query-address,
//                                            buffer-size, query-interval, expiry-seconds)
//          [--rc FILE.rc [--rc-include FILE]...]
//                                           (also a Windows resource script of the same content,
//                                            its data files in FILE.rc.d/, including FILEs first)
// A strings file holds one entry a line: the id, white space, the text; '#' starts a comment.
// Several strings files are read in order, each replacing the entries it names.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ResourceScript.h"
#include "RtfDocument.h"
#include "text/Ascii.h"

namespace {

struct Resource {
    std::string type;
    std::string name;
    std::string bytes;
    bool wide = false; // a text that the resource script holds in UTF-16LE
};

struct Discovery {
    bool present = false;
    std::string queryPort = "1176", responsePort = "1175", queryAddress = "238.17.40.9";
    std::string bufferSize = "1380", queryInterval = "2", expirySeconds = "50";
    std::vector<std::string> options;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "orvdsc-embed: %s\n", message.c_str());
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        Fail("cannot read " + path);
    }
    std::string bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, n);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        Fail("cannot read " + path);
    }
    return bytes;
}

// A C string literal that survives any byte: printable ASCII as is, everything else in octal.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = orvdsc::ascii::ToUpper(c);
    }
    return text;
}

void SetResource(std::vector<Resource>& list, const std::string& type, const std::string& name,
                 std::string bytes, bool wide = false) {
    for (Resource& r : list) {
        if (r.type == Upper(type) && r.name == Upper(name)) {
            r.bytes = std::move(bytes);
            r.wide = wide;
            return;
        }
    }
    list.push_back({Upper(type), Upper(name), std::move(bytes), wide});
}

void RemoveResource(std::vector<Resource>& list, const std::string& type, const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->type == Upper(type) && it->name == Upper(name)) {
            list.erase(it);
            return;
        }
    }
}

void SetString(std::map<unsigned, std::string>& strings, const std::string& idText,
               const std::string& text) {
    char* end = nullptr;
    unsigned long id = std::strtoul(idText.c_str(), &end, 10);
    if (end == idText.c_str() || *end != '\0' || id > 65535) {
        Fail("bad string id '" + idText + "'");
    }
    if (text.empty()) {
        strings.erase(static_cast<unsigned>(id));
    } else {
        strings[static_cast<unsigned>(id)] = text;
    }
}

void ReadStrings(std::map<unsigned, std::string>& strings, const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        std::size_t gap = line.find_first_of(" \t", start);
        if (gap == std::string::npos) {
            Fail(path + ": entry without text: " + line);
        }
        std::size_t text = line.find_first_not_of(" \t", gap);
        SetString(strings, line.substr(start, gap - start),
                  text == std::string::npos ? "" : line.substr(text));
    }
}

void SetDiscovery(Discovery& d, const std::string& setting) {
    std::size_t eq = setting.find('=');
    if (eq == std::string::npos) {
        Fail("bad discovery setting '" + setting + "'");
    }
    std::string key = setting.substr(0, eq), value = setting.substr(eq + 1);
    d.present = true;
    if (key == "query-port") {
        d.queryPort = value;
    } else if (key == "response-port") {
        d.responsePort = value;
    } else if (key == "option") {
        d.options.push_back(value);
    } else if (key == "query-address") {
        d.queryAddress = value;
    } else if (key == "buffer-size") {
        d.bufferSize = value;
    } else if (key == "query-interval") {
        d.queryInterval = value;
    } else if (key == "expiry-seconds") {
        d.expirySeconds = value;
    } else {
        Fail("unknown discovery setting '" + key + "'");
    }
}

std::string Generate(const std::string& variant, const std::vector<Resource>& resources,
                     const std::map<unsigned, std::string>& strings, const Discovery& d) {
    std::ostringstream out;
    out << "// Generated by orvdsc-embed; do not edit.\n"
        << "#include \"discovery/client/ProgramContent.h\"\n\n"
        << "namespace orvdsc {\nnamespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].bytes.empty()) {
            continue;
        }
        out << "alignas(8) const unsigned char resource" << i << "[] = {";
        for (std::size_t b = 0; b < resources[i].bytes.size(); ++b) {
            out << (b % 16 == 0 ? "\n    " : " ")
                << static_cast<unsigned>(static_cast<unsigned char>(resources[i].bytes[b])) << ",";
        }
        out << "\n};\n\n";
    }
    out << "const ResourceEntry resources[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out << "    {" << Literal(resources[i].type) << ", " << Literal(resources[i].name) << ", "
            << (resources[i].bytes.empty() ? std::string("nullptr")
                                           : "resource" + std::to_string(i))
            << ", " << resources[i].bytes.size() << "u},\n";
    }
    out << "    {nullptr, nullptr, nullptr, 0u},\n};\n\n";
    out << "const StringEntry strings[] = {\n";
    for (const auto& [id, text] : strings) {
        out << "    {" << id << "u, " << Literal(text) << "},\n";
    }
    out << "    {0u, nullptr},\n};\n\n";
    if (d.present) {
        out << "const char* const socketOptions[] = {";
        for (const std::string& option : d.options) {
            out << Literal(option) << ", ";
        }
        out << "nullptr};\n\n"
            << "const DiscoveryConfig discovery = {\n"
            << "    " << d.queryPort << ", " << d.responsePort << ", socketOptions, "
            << Literal(d.queryAddress) << ",\n    " << d.bufferSize << "u, " << d.queryInterval
            << "u, " << d.expirySeconds << "u, nullptr};\n\n";
    }
    out << "const ProgramContent content = {\n    " << Literal(variant) << ", resources, "
        << resources.size() << "u, strings, " << strings.size() << "u, "
        << (d.present ? "&discovery" : "nullptr") << "};\n\n"
        << "} // namespace\n\n"
        << "const ProgramContent& GetProgramContent() { return content; }\n\n"
        << "} // namespace orvdsc\n";
    return out.str();
}

// What the command line asks for; the files it names are read as the options come.
struct Arguments {
    std::string output, variant = "shipping", script;
    std::vector<std::string> scriptIncludes;
    std::vector<Resource> resources;
    std::map<unsigned, std::string> strings;
    Discovery discovery;
};

// An option with one value: --output, --variant, --strings, --string, --discovery, --rc,
// --rc-include.
void TakeSetting(Arguments& args, const std::string& option, const std::string& value) {
    if (option == "--output") {
        args.output = value;
    } else if (option == "--rc") {
        args.script = value;
    } else if (option == "--rc-include") {
        args.scriptIncludes.push_back(value);
    } else if (option == "--variant") {
        args.variant = value;
    } else if (option == "--strings") {
        ReadStrings(args.strings, value);
    } else if (option == "--discovery") {
        SetDiscovery(args.discovery, value);
    } else {
        std::size_t eq = value.find('=');
        if (eq == std::string::npos) {
            Fail("--string needs ID=TEXT");
        }
        SetString(args.strings, value.substr(0, eq), value.substr(eq + 1));
    }
}

// The bytes of a resource given by --resource, --text, --wide-text, --rtf or --list.
std::string ResourceBytes(const std::string& option, const std::string& value) {
    if (option == "--resource") {
        return ReadFile(value);
    }
    if (option == "--text" || option == "--wide-text") {
        return value;
    }
    if (option == "--rtf") {
        return orvdsc::RtfDocument(ReadFile(value));
    }
    std::string bytes;
    std::istringstream items(value);
    std::string item;
    while (std::getline(items, item, ',')) {
        bytes += item + '\0';
    }
    return bytes;
}

Arguments ParseArguments(const std::vector<std::string>& list) {
    Arguments args;
    auto need = [&](std::size_t i, std::size_t n) {
        if (i + n >= list.size()) {
            Fail("missing values after " + list[i]);
        }
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& a = list[i];
        if (a == "--output" || a == "--variant" || a == "--strings" || a == "--string" ||
            a == "--discovery" || a == "--rc" || a == "--rc-include") {
            need(i, 1);
            TakeSetting(args, a, list[++i]);
        } else if (a == "--resource" || a == "--text" || a == "--wide-text" || a == "--rtf" ||
                   a == "--list") {
            need(i, 3);
            SetResource(args.resources, list[i + 1], list[i + 2], ResourceBytes(a, list[i + 3]),
                        a == "--wide-text");
            i += 3;
        } else if (a == "--remove") {
            need(i, 2);
            RemoveResource(args.resources, list[i + 1], list[i + 2]);
            i += 2;
        } else {
            Fail("unknown argument '" + a + "'");
        }
    }
    return args;
}

void WriteScript(const Arguments& args) {
    std::vector<orvdsc::ScriptResource> scripted;
    for (const Resource& r : args.resources) {
        scripted.push_back({r.type, r.name, r.wide ? orvdsc::Utf16LeBytes(r.bytes) : r.bytes});
    }
    std::string error;
    if (!orvdsc::WriteResourceScript(args.script, args.script + ".d", scripted, args.strings,
                                     args.scriptIncludes, error)) {
        Fail(error);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Arguments args = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (args.output.empty()) {
        Fail("--output is required");
    }
    std::string code = Generate(args.variant, args.resources, args.strings, args.discovery);
    std::ofstream out(args.output, std::ios::binary | std::ios::trunc);
    out << code;
    if (!out) {
        Fail("cannot write " + args.output);
    }
    if (!args.script.empty()) {
        WriteScript(args);
    }
    return 0;
}
