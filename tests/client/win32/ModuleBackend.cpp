/*
 * Adapts the Windows resource helpers to the LookupBackend interface, so that tests can read
 * strings, raw bytes and texts from the running module. Type and name arrive as UTF-8 text and are
 * turned into the wide names FindResourceW takes. Wide results are converted back to UTF-8. A
 * resource or string that is not found comes back as nullopt rather than as an empty text.
 */
#include "client/win32/ModuleBackend.h"

#include "client/win32/Utf16.h"
#include "discovery/client/win32/ModuleResources.h"

namespace orvdsc::test {
namespace {

// A name as FindResourceW takes it: a name of digits is the numeric id "#N".
std::wstring ResourceName(const char* name) {
    std::string text(name);
    // Only a non-empty run made of nothing but digits counts as a number: "14" becomes "#14",
    // while "test" or "a1" pass through unchanged.
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    return WideFromUtf8(digits ? "#" + text : text);
}

class ModuleBackend : public LookupBackend {
  public:
    const char* Name() const override { return "module resources"; }
    std::optional<std::string> String(uint32_t id) const override {
        LocalText<wchar_t> text = LoadStringAlloc(id);
        return text ? std::optional(Utf8FromWide(text.get())) : std::nullopt;
    }
    std::optional<std::string> Bytes(const char* type, const char* name) const override {
        uint32_t size = 0;
        const unsigned char* data =
            FindResourceData(ResourceName(type).c_str(), ResourceName(name).c_str(), size);
        if (data == nullptr)
            return std::nullopt;
        // Copies exactly size bytes, so zero bytes inside the resource are kept.
        return std::string(reinterpret_cast<const char*>(data), size);
    }
    std::optional<std::string> Text(const char* type, const char* name) const override {
        LocalText<wchar_t> text =
            LoadResourceText(ResourceName(type).c_str(), ResourceName(name).c_str());
        return text ? std::optional(Utf8FromWide(text.get())) : std::nullopt;
    }
    // The narrow helper takes the names as given, so the "#" rule is not applied here.
    std::optional<std::string> TextA(const char* type, const char* name) const override {
        LocalText<char> text = LoadResourceTextA(type, name);
        return text ? std::optional(std::string(text.get())) : std::nullopt;
    }
};

} // namespace

std::unique_ptr<LookupBackend> MakeModuleBackend() {
    return std::make_unique<ModuleBackend>();
}

} // namespace orvdsc::test
