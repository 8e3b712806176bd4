// velmora-cli: the core libraries on the command line, without Qt.

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Console.h"
#include "ExitCode.h"
#include "LocaleCodec.h"
#include "Program.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");  // NOLINT(concurrency-mt-unsafe): before any thread starts
    velmora::cli::Console console(velmora::cli::LocaleCodec::fromEnvironment(), stdin, stdout, stderr);
    int code = velmora::cli::kExitFailure;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        code = velmora::cli::runProgram(args, console);
    } catch (const std::exception& e) {
        // The core reports failures as values; what lands here is the process running out of something
        // (memory for a huge input). Say so instead of aborting.
        console.fail(std::string("internal error: ") + e.what());
        return velmora::cli::kExitFailure;
    }
    if (!console.outputOk()) {
        console.fail("cannot write standard output");
        return velmora::cli::kExitFailure;
    }
    return code;
}
