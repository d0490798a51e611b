#pragma once

#include "discovery/client/HResult.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orvdsc {

class ContentStore;

// Message box types, as the box shows them (the values of the Windows message box types; the
// names are the program's own, as the Windows headers define the usual ones as macros).
constexpr uint32_t BOX_OK = 0;            // an OK button, no icon
constexpr uint32_t BOX_ICON_ERROR = 0x10; // the error icon, added to the type

// The platform's message box. Main thread only.
class MessageBoxPresenter {
  public:
    virtual ~MessageBoxPresenter() = default;
    // Shows a modal box over the main window (`owned`) or without owner; returns the id of the
    // button pressed, or 0 when no box could be shown.
    virtual int ShowMessageBox(bool owned, const std::string& text, const std::string& caption,
                               uint32_t boxType) = 0;
    // The system's text for an error code, or nothing when it has none.
    [[nodiscard]] virtual std::optional<std::string> SystemErrorText(HResult code) = 0;
};

// Expands a message template: "%n" is a line break, "%1" to "%99" the inserts, "%%" a percent
// sign, "%0" ends the text, "%t" a tab, "%r" a carriage return, and "% ", "%.", "%!" give the
// character behind the "%". A "!...!" format behind an insert number is accepted and ignored
// (every insert is a string). Returns nothing when the template names an insert that is not
// given, so that such a text is never shown half made.
[[nodiscard]] std::optional<std::string>
FormatMessageText(std::string_view pattern, std::initializer_list<std::string_view> inserts);

// Every error report of the shell goes through these: caption and text are string-table ids.
class MessageBoxes {
  public:
    MessageBoxes(const ContentStore& content, MessageBoxPresenter& presenter);

    // Loads caption and text, formats the text with the inserts and shows the box. Returns the
    // box's result, or 0 when a string is absent, the formatting fails or no box was shown.
    int ShowMessage(bool owned, uint32_t captionId, uint32_t textId, uint32_t boxType,
                    std::initializer_list<std::string_view> inserts = {});

    // ShowMessage with the error icon added and, as the only insert, the system's text for
    // `code` (string 1 when the system has none; 0 when that is absent too).
    int ShowErrorMessage(bool owned, uint32_t captionId, uint32_t textId, uint32_t boxType,
                         HResult code);

  private:
    const ContentStore& content;
    MessageBoxPresenter& presenter;
};

} // namespace orvdsc
