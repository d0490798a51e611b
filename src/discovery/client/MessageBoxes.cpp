/*
 * Builds message box texts from string-table templates and hands them to the platform presenter.
 * FormatMessageText expands a template in one pass from left to right. ShowMessage loads the
 * caption and the template, then formats. ShowErrorMessage picks the reason to insert and adds the
 * error icon before it calls ShowMessage.
 */
#include "discovery/client/MessageBoxes.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/ShellSettings.h"
#include "text/Ascii.h"

namespace orvdsc {

std::optional<std::string> FormatMessageText(std::string_view pattern,
                                             std::initializer_list<std::string_view> inserts) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone '%' at the very end of the template is dropped.
        if (i == pattern.size()) {
            break;
        }
        char d = pattern[i++];
        // At most two digits are read: with inserts "a" and "b", "%1-%2" gives "a-b", "%123" would
        // take insert 12 followed by "3", and "%3" fails.
        if (ascii::IsDigit(d) && d != '0') {
            std::size_t number = static_cast<std::size_t>(d - '0');
            if (i < pattern.size() && ascii::IsDigit(pattern[i])) {
                number = number * 10 + static_cast<std::size_t>(pattern[i++] - '0');
            }
            // A printf-style format between '!' characters; every insert here is a string.
            if (i < pattern.size() && pattern[i] == '!') {
                // The format text is skipped, and a '!' without its closing partner fails the
                // whole template.
                std::size_t close = pattern.find('!', i + 1);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                i = close + 1;
            }
            // number is at least 1 here, since '0' is excluded above, so number - 1 cannot
            // underflow.
            if (number > inserts.size()) {
                return std::nullopt;
            }
            out += *(inserts.begin() + (number - 1));
            continue;
        }
        switch (d) {
        case '0':
            // "%0" returns what has been built so far and drops the rest of the template.
            return out;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += d;
            break;
        }
    }
    return out;
}

MessageBoxes::MessageBoxes(const ContentStore& strings, MessageBoxPresenter& boxPresenter)
    : content(strings), presenter(boxPresenter) {}

// Both strings are loaded before any formatting; a missing caption or template shows no box and
// gives 0.
int MessageBoxes::ShowMessage(bool owned, uint32_t captionId, uint32_t textId, uint32_t boxType,
                              std::initializer_list<std::string_view> inserts) {
    std::optional<std::string> caption = content.LoadStringAlloc(captionId);
    std::optional<std::string> pattern = content.LoadStringAlloc(textId);
    if (!caption || !pattern) {
        return 0;
    }
    std::optional<std::string> text = FormatMessageText(*pattern, inserts);
    if (!text) {
        return 0;
    }
    return presenter.ShowMessageBox(owned, *text, *caption, boxType);
}

int MessageBoxes::ShowErrorMessage(bool owned, uint32_t captionId, uint32_t textId,
                                   uint32_t boxType, HResult code) {
    // The system's text is tried first; string IDS_UNKNOWN_ERROR is used only when the system has
    // none.
    std::optional<std::string> reason = presenter.SystemErrorText(code);
    if (!reason) {
        reason = content.LoadStringAlloc(IDS_UNKNOWN_ERROR);
    }
    if (!reason) {
        return 0;
    }
    return ShowMessage(owned, captionId, textId, boxType | BOX_ICON_ERROR, {*reason});
}

} // namespace orvdsc
