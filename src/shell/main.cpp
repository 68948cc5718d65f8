#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/BrowserView.h"
#include "platform/DesktopDialogs.h"
#include "platform/DesktopOpener.h"
#include "platform/Paths.h"
#include "platform/ProcessLauncher.h"
#include "platform/SettingsStore.h"
#include "platform/SiblingProgram.h"
#include "platform/TerminationSignals.h"
#include "shell/LaunchArguments.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include "SiteServer.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kBadUsage = 2;

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// What needs no window is answered before the screen is looked for, so it
// works without a display.
std::optional<int> answerWithoutWindow(const LaunchArguments& launch, char* argv[])
{
    switch (launch.request) {
    case LaunchArguments::Request::Convert:
        // A program of its own, which loads neither the screen's libraries
        // nor the browser engine.
        SiblingProgram::replaceProcess("tolvane-convert", argv);
        return kBadUsage;
    case LaunchArguments::Request::Help:
        QTextStream(stdout) << LaunchArguments::usage() << Qt::flush;
        return EXIT_SUCCESS;
    case LaunchArguments::Request::Version:
        QTextStream(stdout) << Product::kName << ' ' << Product::kVersion << Qt::endl;
        return EXIT_SUCCESS;
    case LaunchArguments::Request::BadUsage:
        QTextStream(stderr) << "tolvane: " << launch.error << "\nTry 'tolvane --help'." << Qt::endl;
        return kBadUsage;
    case LaunchArguments::Request::Open:
        break;
    }
    return std::nullopt;
}

}

int main(int argc, char* argv[])
{
    if (const auto status = answerWithoutWindow(LaunchArguments::parse(argumentsOf(argc, argv), QString()), argv))
        return *status;
    // The browser engine refuses its sandbox to root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BrowserView::registerSchemes({QStringLiteral("tolvane"), QStringLiteral("tolvanenewwindow")});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication::setApplicationName(Product::kName);
    QApplication::setOrganizationName(Product::kName);
    QApplication::setApplicationVersion(Product::kVersion);

    SettingsStore settings;
    AppContext context(Paths::forApplication(), settings);
    SiteServer site;
    context.siteBase = QUrl(qEnvironmentVariable("TOLVANE_SITE_URL"));
    if (context.siteBase.isEmpty() && site.listen(QHostAddress::LocalHost))
        context.siteBase = site.baseUrl();
    DesktopDialogs dialogs;
    DesktopOpener opener(dialogs);
    ProcessLauncher launcher;
    // Qt has taken its own options (-platform, -display...) out by now.
    Startup startup(context, Desktop{dialogs, opener, launcher},
        LaunchArguments::parse(QApplication::arguments().mid(1), QDir::currentPath()).paths);
    MainWindow* window = startup.run();
    if (!window)
        return startup.handedOver() ? EXIT_SUCCESS : EXIT_FAILURE;
    // Logout, a service manager or a closed terminal end the program as
    // File > Exit does: the run ends cleanly and the log is rotated.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, window, [window] {
        window->quitWithoutAsking();
        QCoreApplication::exit(EXIT_SUCCESS);
    });
    return app.exec();
}
