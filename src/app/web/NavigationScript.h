#pragma once

// Navigating a Qt WebEngine page to an address exactly as written. QUrl, which every navigation API of
// the page takes, turns escaped unreserved characters back into plain ones ("%61" becomes "a"), so a
// server would not see the address the app built. Chromium's own parser keeps such escapes, so the
// exact text is handed to location.replace in a document instead.

#include <QString>

namespace velmora::app {

// True for an absolute http or https address (scheme in any letter case, written with "//"): the only
// addresses a view navigates to.
bool isWebAddress(const QString& address);

// A script for the isolated world that sends its document to address, but only when that document is
// the one at blankUrl and only once per document; it evaluates to true when the document is that one.
// Empty when address is not a web address. Both texts reach the script as string literals, so no part
// of them runs as code; characters outside ASCII become their UTF-8 escapes, as Chromium writes them,
// whatever the encoding of the document that runs the script.
QString navigationScript(const QString& blankUrl, const QString& address);

}  // namespace velmora::app
