// What only the Windows side has: the UTF-16 reading of a resource, the joined texts and BSTRs,
// and the module's resources beside the content (icon, menu, keyboard commands, About box,
// version record, manifest), as the window will load them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <windows.h>
// These build on windows.h.
#include <oleauto.h>

#include "client/win32/Utf16.h"
#include "discovery/client/win32/ModuleResources.h"
#include "discovery/client/win32/WideText.h"

namespace orvdsc::test {
namespace {

// Returns "<missing>" rather than an empty string, so an absent resource stays distinct from an
// empty one and is visible in the failure output.
std::string ResourceBytes(const wchar_t* type, const wchar_t* name) {
    uint32_t size = 0;
    const unsigned char* data = FindResourceData(type, name, size);
    return data == nullptr ? "<missing>" : std::string(reinterpret_cast<const char*>(data), size);
}

TEST(WindowsResourceHelpers, ReadsAResourceAsUtf16AndDropsAnOddLastByte) {
    // TEST ODD holds the 5 bytes "abcde": two UTF-16 characters, the "e" overwritten.
    LocalText<wchar_t> text = LoadResourceText(L"test", L"odd");
    ASSERT_TRUE(text);
    // Each UTF-16 unit is a little-endian byte pair: 'a' in the low byte and 'b' in the high one.
    EXPECT_EQ(std::wstring(text.get()), std::wstring({L'a' | L'b' << 8, L'c' | L'd' << 8}));
    EXPECT_FALSE(LoadResourceText(L"test", L"even"));
    LocalText<char> eightBit = LoadResourceTextA("test", "odd");
    ASSERT_TRUE(eightBit);
    // The 8-bit reading keeps all five bytes, including the "e" that the wide reading drops.
    EXPECT_STREQ(eightBit.get(), "abcde");
    // The 12345 sentinel shows that a failed lookup does not write the size.
    uint32_t size = 12345;
    EXPECT_EQ(FindResourceData(L"test", L"none", size), nullptr);
    EXPECT_EQ(size, 12345u) << "the size is left alone when nothing is found";
}

// Each list of parts ends with nullptr. An empty part adds nothing, and a list of only the
// terminator still yields an allocated empty text, as ASSERT_TRUE requires.
TEST(WindowsResourceHelpers, JoinsWideStringsInOrder) {
    const struct {
        std::vector<const wchar_t*> parts;
        std::wstring joined;
    } cases[] = {
        {{L"orvdsc:open,", L"https://10.0.0.7:8443/", nullptr},
         L"orvdsc:open,https://10.0.0.7:8443/"},
        {{L"LIB.", L"", L"SPINNER", nullptr}, L"LIB.SPINNER"},
        {{L"one", nullptr}, L"one"},
        {{nullptr}, L""},
    };
    for (const auto& c : cases) {
        LocalText<wchar_t> joined = JoinWideStrings(c.parts.data());
        ASSERT_TRUE(joined);
        EXPECT_EQ(std::wstring(joined.get()), c.joined);
    }
}

TEST(WindowsResourceHelpers, MakesBstrsFromEightBitAndWideTexts) {
    const struct {
        const char* text;
        uint32_t codePage;
        std::wstring wide;
    } cases[] = {
        {"ep_10_0_0_7_80", UTF8_CODE_PAGE, L"ep_10_0_0_7_80"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9D\x84\x9E",
         UTF8_CODE_PAGE, L"Gr\u00FC\u00DFe \xD834\xDD1E"},
        {"", UTF8_CODE_PAGE, L""},
        {"plain ASCII", ANSI_CODE_PAGE, L"plain ASCII"},
    };
    for (const auto& c : cases) {
        UniqueBstr bstr;
        ASSERT_EQ(MultiByteToBstr(c.text, bstr, c.codePage), S_OK) << c.text;
        ASSERT_TRUE(bstr);
        EXPECT_EQ(std::wstring(bstr.get()), c.wide);
        // The length counts UTF-16 units, so in "Grüße" followed by U+1D11E the surrogate pair
        // counts as two units, for 8 in all.
        EXPECT_EQ(SysStringLen(bstr.get()), c.wide.size()) << "the terminator is not counted";
    }
    UniqueBstr utf8;
    ASSERT_EQ(Utf8ToBstr("<div id=\"ep_1\">\xE2\x98\x83</div>", utf8), S_OK);
    EXPECT_EQ(std::wstring(utf8.get()), L"<div id=\"ep_1\">\u2603</div>");

    // A code page that does not exist: the conversion's error, and the out BSTR untouched.
    UniqueBstr kept;
    ASSERT_EQ(AllocBstr(L"kept", kept), S_OK);
    // 12345 is a code page that does not exist. The expected high word 0x8007 is an HRESULT
    // wrapping a Win32 error code.
    const HresultCode result = MultiByteToBstr("text", kept, 12345);
    EXPECT_EQ(static_cast<uint32_t>(result) & 0xFFFF0000u, 0x80070000u) << std::hex << result;
    EXPECT_EQ(std::wstring(kept.get()), L"kept");

    UniqueBstr copy;
    ASSERT_EQ(AllocBstr(L"intro_txt", copy), S_OK);
    EXPECT_EQ(std::wstring(copy.get()), L"intro_txt");
    // 9 is the length of "intro_txt".
    EXPECT_EQ(SysStringLen(copy.get()), 9u);
}

TEST(WindowsResources, IconMenuKeysAndAboutBoxAreThereForTheWindow) {
    HMODULE module = GetModuleHandleW(nullptr);
    // Icon 1: a group of one 32 by 32 image with 16 colours.
    std::string group = ResourceBytes(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1)); // RT_GROUP_ICON
    // A group-icon resource is a 6-byte header plus one 14-byte entry per image. Here 6 + 14 = 20
    // means exactly one image, and bytes 6, 7 and 8 are that entry's width, height and colour
    // count.
    ASSERT_EQ(group.size(), 20u);
    EXPECT_EQ(group[6], 32);
    EXPECT_EQ(group[7], 32);
    EXPECT_EQ(group[8], 16);
    // 744 = 40-byte bitmap header + 64-byte palette of 16 colours + 512 bytes of 4-bit pixels for
    // 32 by 32 + 128 bytes of 1-bit mask.
    EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(1)).size(), 744u); // RT_ICON
    EXPECT_NE(LoadIconW(module, MAKEINTRESOURCEW(1)), nullptr);

    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(1));
    ASSERT_NE(menu, nullptr);
    HMENU page = GetSubMenu(menu, 0);
    ASSERT_NE(page, nullptr);
    const UINT ids[] = {15, 31, 0, 67, 27, 2003, 0, 2221};
    // Counting the items first ensures the loop below covers the whole menu. The zeros in ids are
    // items expected to report an id of 0.
    ASSERT_EQ(GetMenuItemCount(page), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(GetMenuItemID(page, i), ids[i] != 0 ? ids[i] : 0u) << "item " << i;
    }
    wchar_t label[32] = {};
    // MF_BYCOMMAND finds the item by its command 2221, not by its position.
    GetMenuStringW(page, 2221, label, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(label), L"About...");
    DestroyMenu(menu);

    HACCEL keys = LoadAcceleratorsW(module, MAKEINTRESOURCEW(1));
    ASSERT_NE(keys, nullptr);
    ACCEL table[8] = {};
    // The buffer holds 8 entries, so a table longer than 4 would show up as a count above 4
    // instead of being cut off.
    ASSERT_EQ(CopyAcceleratorTableW(keys, table, 8), 4);
    const struct {
        WORD key;
        WORD command;
    } expected[] = {{3, 15}, {1, 31}, {6, 67}, {16, 27}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].command);
        EXPECT_EQ(table[i].fVirt & FVIRTKEY, 0) << "character codes, not virtual keys";
    }
    DestroyAcceleratorTable(keys);

    // The About box: an extended template of 282 by 183 units with OK and the rich edit.
    std::string dialog = ResourceBytes(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(1)); // RT_DIALOG
    ASSERT_GE(dialog.size(), 26u);
    // Reads a little-endian 16-bit value at a byte offset of the template.
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(dialog[at]) |
                                     static_cast<unsigned char>(dialog[at + 1]) << 8);
    };
    // The extended template begins with version 1 and signature 0xFFFF. After the help id,
    // extended style and style (4 bytes each), offset 16 holds the control count, 18 and 20 the
    // position, and 22 and 24 the width and height; the ASSERT_GE(26) above guarantees these
    // offsets are in range.
    EXPECT_EQ(word(0), 1u);
    EXPECT_EQ(word(2), 0xFFFFu) << "DIALOGEX";
    EXPECT_EQ(word(16), 2u) << "controls";
    EXPECT_EQ(word(22), 282u);
    EXPECT_EQ(word(24), 183u);
    // Viewing the bytes as UTF-16 makes the template's strings searchable. Halving the size drops
    // an odd last byte.
    const std::wstring text(reinterpret_cast<const wchar_t*>(dialog.data()), dialog.size() / 2);
    for (const wchar_t* part : {L"About this Program", L"MS Shell Dlg", L"OK"}) {
        EXPECT_NE(text.find(part), std::wstring::npos) << test::Utf8FromWide(part);
    }
    // Window classes are matched without regard to case; the compiler stores this one upper.
    std::wstring upper = text;
    // Uppercasing a copy makes the class name match however the template spells it.
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    EXPECT_NE(upper.find(L"RICHEDIT20A"), std::wstring::npos);
}

TEST(WindowsResources, VersionRecordAndManifest) {
    std::string version = ResourceBytes(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1)); // RT_VERSION
    ASSERT_NE(version, "<missing>");
    // The version record's keys and values are stored as UTF-16, so they are searched as wide
    // text.
    const std::wstring strings(reinterpret_cast<const wchar_t*>(version.data()),
                               version.size() / 2);
    for (const wchar_t* part : {L"ProductName", L"Embedded Webserver Discovery", L"FileVersion"}) {
        EXPECT_NE(strings.find(part), std::wstring::npos) << test::Utf8FromWide(part);
    }
    // The manifest is searched as 8-bit text, unlike the version record.
    std::string manifest = ResourceBytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)); // RT_MANIFEST
    for (const char* part : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"",
                             "<dpiAware", "<dpiAwareness", "asInvoker"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

} // namespace
} // namespace orvdsc::test
