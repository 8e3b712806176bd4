#pragma once

// How the program draws what Qt WebEngine renders. With a GPU the engine composites through OpenGL and
// shares its contexts with the widgets (Qt::AA_ShareOpenGLContexts, set before the application
// object). Without one, OpenGL could only be Mesa's software rasteriser: then the engine draws in
// software (Qt Quick's software scene graph for its widget, Chromium's software compositor), and the
// window never needs a GL surface, whose set-up under a software rasteriser costs the start more than
// the window itself (measured under Xvfb: about 60 ms for the shared context, 45 ms for the first
// paint of a GL-composed window).

namespace velmora::app {

// A GPU device node is there (a DRM render node, or NVIDIA's control device).
bool hardwareOpenGL();

}  // namespace velmora::app
