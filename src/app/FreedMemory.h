#pragma once

// Hands memory the program has freed back to the system. Chromium's browser side (in this process)
// allocates and frees a great deal per page through the C library's allocator, whose arenas keep freed
// pages: measured over auto-advanced episodes, the private memory grew by about a megabyte per episode
// while the memory in use stayed flat. Releasing after each page change keeps the process at what it
// uses.

namespace velmora::app {

// Asks for a release a little later (a page change is still freeing its predecessor): requests in the
// meantime are one. The release runs on a pool thread, never on the UI thread. UI thread; needs the
// application object, and does nothing without one.
void releaseFreedMemorySoon();

}  // namespace velmora::app
