#include "discovery/client/gtk/UserStyle.h"

#include <webkit2/webkit2.h>

namespace orvdsc {

namespace {

// Endpoint elements are the DIVs whose ids begin with "ep_"; the template writes a device's
// text into the heading's link and into the cells of its "epattrs" table.
constexpr char STYLE_SHEET[] = R"CSS(
:root { color-scheme: light dark; }
body { overflow-wrap: anywhere; }
div[id^="ep_"] h2 a { unicode-bidi: isolate; }
/* A cell is a block of its own, where "isolate" would change nothing: "plaintext" isolates it
   and takes its direction from the device's text. */
div[id^="ep_"] table.epattrs td { unicode-bidi: plaintext; }
/* The diagnosis below the not-found page: a quiet table in the page's own colours. */
.orvdsc-diagnosis { margin-top: 1.5em; font-size: 0.9em; }
.orvdsc-diagnosis h3 { font-size: 1.1em; margin: 0.8em 0 0.5em; }
/* Words and numbers stay whole; only the reasons wrap, between words. */
.orvdsc-diagnosis table { border-collapse: collapse; overflow-wrap: normal; }
.orvdsc-diagnosis tr > :not(:last-child) { white-space: nowrap; }
/* A table's cells get their padding from the table as a presentational hint, which a user sheet
   overrides only with !important. */
.orvdsc-diagnosis th, .orvdsc-diagnosis td {
  padding: 0.3em 0.8em 0.3em 0 !important; text-align: left;
  border-bottom: 1px solid rgba(128, 128, 128, 0.4);
}
.orvdsc-diagnosis tr > :nth-child(n+3):nth-child(-n+5) { text-align: right; }
.orvdsc-diagnosis td:first-child { unicode-bidi: isolate; }
.orvdsc-diagnosis ul { padding-left: 1.5em; }
.orvdsc-diagnosis ul.orvdsc-hints { font-weight: bold; }
@media (prefers-color-scheme: dark) {
  :root { background-color: #1f1f1f; color: #e6e6e6; }
  a:link { color: #8ab4f8; }
  a:visited { color: #c58af9; }
  /* The spinner is drawn on white: inverted, its background matches the page's. */
  img[src="orvdsc:res,spinner"] { filter: invert(88%) hue-rotate(180deg); }
}
/* At whole multiples of the pixel density each image pixel becomes a block of device pixels;
   smoothing would blur the spinner's dots and small device icons. */
@media (min-resolution: 2dppx) {
  img[src="orvdsc:res,spinner"], div[id^="ep_"] img { image-rendering: pixelated; }
}
)CSS";

// A failed load leaves no trace that a selector could match, so this script, in its own world,
// hides the failed image's address with a rule of its own style sheet; the page's elements are
// not touched. An address that loads later is shown again.
constexpr char SCRIPT[] = R"JS(
(() => {
    const sheet = new CSSStyleSheet();
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    const hidden = new Map();
    const ruleFor = source => 'img[src="' + CSS.escape(source) + '"] { display: none !important; }';
    addEventListener('error', event => {
        const image = event.target;
        if (!(image instanceof HTMLImageElement)) return;
        const source = image.getAttribute('src');
        if (source === null || hidden.has(source)) return;
        sheet.insertRule(ruleFor(source), sheet.cssRules.length);
        hidden.set(source, sheet.cssRules[sheet.cssRules.length - 1]);
    }, true);
    addEventListener('load', event => {
        const image = event.target;
        if (!(image instanceof HTMLImageElement)) return;
        const rule = hidden.get(image.getAttribute('src'));
        if (rule === undefined) return;
        hidden.delete(image.getAttribute('src'));
        const index = Array.prototype.indexOf.call(sheet.cssRules, rule);
        if (index >= 0) sheet.deleteRule(index);
    }, true);
})();
)JS";

// The script's world: the page's own scripts (were any allowed) could not reach it.
constexpr char WORLD[] = "orvdsc-style";

} // namespace

void AddUserStyle(WebKitUserContentManager* content) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(STYLE_SHEET, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        WORLD, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

} // namespace orvdsc
