/*
 * Starts the program without a window. It parses the arguments and answers help, version and bad
 * usage before any settings or log exist. Only a real conversion builds the settings store and the
 * AppContext and hands the exit status of ConsoleRun::exec back to the shell.
 */
#include "console/ConsoleRun.h"
#include "console/ConvertArguments.h"
#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Built first: QCoreApplication::arguments needs the instance.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Product::kName);
    QCoreApplication::setOrganizationName(Product::kName);
    QCoreApplication::setApplicationVersion(Product::kVersion);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The program's name is dropped here; parse puts its own first entry back for the parser.
    const ConvertArguments arguments = ConvertArguments::parse(QCoreApplication::arguments().mid(1));
    switch (arguments.request) {
    case ConvertArguments::Request::Help:
        out << ConvertArguments::usage() << Qt::flush;
        // Help and version exit with 0 through kConverted.
        return ConsoleRun::kConverted;
    case ConvertArguments::Request::Version:
        out << Product::kName << ' ' << Product::kVersion << Qt::endl;
        return ConsoleRun::kConverted;
    case ConvertArguments::Request::BadUsage:
        // Bad usage goes to standard error with a hint and exits with 2.
        err << "tolvane: " << arguments.error << "\nTry 'tolvane --convert --help'." << Qt::endl;
        return ConsoleRun::kBadUsage;
    case ConvertArguments::Request::Convert:
        break;
    }
    // Created only for a conversion, so help, version and errors leave the settings and log
    // untouched.
    SettingsStore settings;
    AppContext context(Paths::forApplication(), settings);
    return ConsoleRun(context, arguments, out, err).exec();
}
