#pragma once

namespace velmora::cli {

// What the process returns, so that scripts can tell a failed job from a mistyped command.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // the job failed; the reason (a numbered error text where there is one) is on stderr
    kExitUsage = 2,    // the command line was wrong; a usage line is on stderr
    kExitCut = 3,      // fetch: the body broke off in transfer; what arrived was written, 713 is on stderr
};

}  // namespace velmora::cli
