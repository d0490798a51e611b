/*
 * Shows a modal About dialog from template 1, whose rich edit control gets the module's RTF ABOUT
 * resource as its text. Show loads the rich edit library at most once per AboutBox before opening
 * the dialog, and the dialog procedure fills the text on init and closes on IDOK.
 */
#include "discovery/client/win32/AboutBox.h"

#include "discovery/client/win32/ModuleResources.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace orvdsc {

namespace {

constexpr int ABOUT_DIALOG = 1;
constexpr int ABOUT_TEXT_CONTROL = 20;

void ShowAboutText(HWND dialog) {
    HWND control = GetDlgItem(dialog, ABOUT_TEXT_CONTROL);
    uint32_t size = 0;
    const unsigned char* rtf = FindResourceData(L"RTF", L"ABOUT", size);
    // Without the control or the resource, the dialog opens with an empty control.
    if (control == nullptr || rtf == nullptr) {
        return;
    }
    // The control reads a text that is an RTF document as RTF; it needs the terminating zero.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
    if (!text) {
        return;
    }
    std::memcpy(text.get(), rtf, size);
    text[size] = '\0';
    SetWindowTextA(control, text.get());
    SetFocus(control);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ShowAboutText(dialog);
        // Returns FALSE because focus was already moved to the text control.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void AboutBox::Show(HWND__* owner) {
    if (!richEditLoaded) {
        // On failure richEditLoaded stays false, so the next Show tries the load again.
        if (LoadLibraryW(L"riched20.dll") == nullptr) {
            return;
        }
        richEditLoaded = true;
    }
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ABOUT_DIALOG), owner,
                    AboutDialogProc, 0);
}

} // namespace orvdsc
