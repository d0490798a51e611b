#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvdsc {

// One resource of a Windows resource script: its type and name as the program asks for them
// (letters, digits, "." and "_"; a name of digits only is a numeric id) and its bytes.
struct ScriptResource {
    std::string type;
    std::string name;
    std::string bytes;
};

// Writes a resource script for windres: every resource as a file of its bytes in `dataDir`,
// named by the script, and the string table, all under the language English (United States).
// `includes` are files the script includes first (the resources that are not content: version,
// manifest, menus, dialogs). The ICON type is the script's own: its bytes must be an icon file.
// Returns false with `error` set when a type or name cannot be written or a file fails.
bool WriteResourceScript(const std::string& scriptPath, const std::string& dataDir,
                         const std::vector<ScriptResource>& resources,
                         const std::map<unsigned, std::string>& strings,
                         const std::vector<std::string>& includes, std::string& error);

// The UTF-16LE bytes of a UTF-8 text, without a terminator.
std::string Utf16LeBytes(const std::string& utf8);

} // namespace orvdsc
