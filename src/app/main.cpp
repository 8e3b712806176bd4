// Velmora: find titles on the portal, list their episodes, play them through a playback line. No
// command line: host names come from the settings file and the environment (see the README).

#include "app/Program.h"

int main(int argc, char** argv) {
    return velmora::app::runProgram(argc, argv);
}
