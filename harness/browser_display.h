// The browser display: the web build's pages in a private headless
// Chromium, driven over its DevTools protocol, the site served by the
// harness on 127.0.0.1. A program is its page NAME.html (the program's path
// names it by its base name, whether that is the native binary, NAME.js or
// NAME.html), its window the page's canvas, its title the #title heading's
// text; input comes as the browser's own mouse and key events. Links
// nlohmann_json and libpng only.
#pragma once

#include "display.h"

#include <memory>
#include <string>

namespace harness {

// How the display opens the site's pages: served by the harness over
// HTTP, as any web server serves them, or as files from disk (file://
// URLs), as a user who opens one in the browser does.
enum class PageUrls { served, files };

// The page may be scaled (2: a device pixel ratio of 2, so the canvas's
// backing store has two pixels to a CSS pixel each way); windows are sized
// and given input in CSS pixels, and their pictures come in the backing
// store's pixels. The site is the directory the web build made, by
// default the one this build was configured with (WEB_SITE_DIR).
std::unique_ptr<Display> start_browser_display(Gl gl, int scale = 1,
                                               const std::string& site_dir = "",
                                               PageUrls urls = PageUrls::served);

// For tests of the site's pages themselves, on a display
// start_browser_display made: the value, as JSON text, of a script's
// expression (awaited where it is a promise) on the page NAME.html once it
// has loaded. The page is the one the display last opened for a program
// of that name (which stays open until the display's next program
// starts), or where there is none, the page opened afresh with no program
// stood in for it.
std::string evaluate_on_page(Display& display, const std::string& name,
                             const std::string& expression);

// What a program needs to find no display at all: the browser display runs
// no program as a process, so this is for the native one.
Environment browser_environment(const std::string& display_name);

}  // namespace harness
