#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/BrowserView.h"
#include "platform/Paths.h"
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

#include <cstdlib>
#include <cstring>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // The conversion without a window is a program of its own, which loads
    // neither the screen's libraries nor the browser engine. Elsewhere an
    // option is no file, and the window leaves it alone.
    if (argc > 1 && std::strcmp(argv[1], "--convert") == 0) {
        SiblingProgram::replaceProcess("tolvane-convert", argv);
        return 2;
    }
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
    Startup startup(context, LaunchArguments::paths(QApplication::arguments().mid(1), QDir::currentPath()));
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
