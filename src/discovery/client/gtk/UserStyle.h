#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace orvdsc {

// The program's own look over the pages it serves, whose bytes stay as they are: a user style
// sheet, and a small script in a script world of its own for what a style sheet cannot see.
//  - Long words (a device's description, a long URL) wrap instead of widening the page.
//  - Text that comes from a device is isolated for bidirectional text, so that a right-to-left
//    description neither reorders the text around it nor takes the page's direction.
//  - An endpoint's icon that fails to load is hidden instead of shown as a broken image.
//  - The page follows the desktop's dark theme, which the web engine reports to it as
//    prefers-color-scheme (GTK's prefer-dark setting, or a theme whose name ends in "-dark").
//  - At twice the pixel density and more, the spinner and the icons keep sharp pixels.
// Adds both to `content`, for every page that the view shows from then on.
void AddUserStyle(WebKitUserContentManager* content);

} // namespace orvdsc
