// tolvane-twinvq: Tolvane's own TwinVQ encoder, run like the external ones.
#include "EncodeArguments.h"
#include "EncodeRun.h"
#include "StopSignals.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    // Installed before anything else, so a signal that comes at any point is recorded, as
    // EncodeRun::run requires.
    StopSignals::install();
    const EncodeArguments arguments = EncodeArguments::parse(argc, argv);
    switch (arguments.outcome()) {
    case EncodeArguments::Outcome::Help:
        std::fputs(EncodeArguments::helpText(), stdout);
        return 0;
    case EncodeArguments::Outcome::Usage:
        // The problem, then the usage line, both on stderr, with status 2.
        std::fprintf(stderr, "tolvane-twinvq: %s\n%s\n", arguments.problem().c_str(), EncodeArguments::usageLine());
        return 2;
    case EncodeArguments::Outcome::Encode:
        break;
    }
    EncodeRun run(arguments);
    const int status = run.run();
    // Only status 1 prints a message; 0 and 128 plus a signal's number print nothing.
    if (status == 1)
        std::fprintf(stderr, "%s\n", run.error().c_str());
    return status;
}
