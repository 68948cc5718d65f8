#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "shell/AppContext.h"
#include "shell/Product.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Product::kName);
    QApplication::setOrganizationName(Product::kName);
    QApplication::setApplicationVersion(Product::kVersion);

    SettingsStore settings;
    AppContext context(Paths::forApplication(), settings);
    Startup(context).run();
    return app.exec();
}
