#include "web/FirstRunFlow.h"

#include "platform/DialogSeam.h"
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "shell/Product.h"
#include "web/WebPanel.h"

#include <QFileInfo>

namespace {
const QString kSettings = QStringLiteral("Settings");
}

FirstRunFlow::FirstRunFlow(AppContext& context, MainWindow& window) : context_(context), window_(window) {}

void FirstRunFlow::acceptTerms()
{
    context_.firstRun = false;
    const QString standard = context_.paths().svqDefaultLocation();
    if (QFileInfo(standard).isFile())
        context_.settings().save(kSettings, QStringLiteral("svqbatchpath"), standard);
    showSecondPage();
}

// The page learns of the encoder known at start-up; a located one counts
// from the next start.
void FirstRunFlow::showSecondPage()
{
    window_.webPanel()->NavigateTo(QStringLiteral("/tolvane/firstrun2.php3?svq=")
        + (context_.svqPath.isEmpty() ? QString() : QStringLiteral("1")));
}

void FirstRunFlow::locateSvq()
{
    SharedFileDialog& dialog = window_.fileDialog();
    const QString vendorFolder = QFileInfo(QFileInfo(context_.paths().svqDefaultLocation()).path()).path();
    dialog.setFileName(vendorFolder + QStringLiteral("/svqbatch.exe"));
    if (!dialog.showOpen(&window_, Product::kSvqFileFilter, false))
        return;
    const QString chosen = dialog.fileName();
    if (chosen.isEmpty()) {
        DialogSeam::message(&window_, Product::kName,
            QStringLiteral("You must have the SoundVQ encoder installed in order to run Tolvane."), DialogSeam::Icon::None);
        return;
    }
    context_.settings().save(kSettings, QStringLiteral("svqbatchpath"), chosen);
    showSecondPage();
}

void FirstRunFlow::finishFirstRun()
{
    context_.settings().save(kSettings, QStringLiteral("FirstRun"), QStringLiteral("No"));
    if (!context_.svqPath.isEmpty())
        context_.useEncoder = 1;
    WebPanel* web = window_.webPanel();
    web->tmrAd().start();
    web->tmrStartup().start();
    window_.leaveFirstRunLayout();
    window_.ApplyEncoderLayout(context_.useEncoder);
    web->NavigateTo(QStringLiteral("/tolvane/welcome.php3?version=") + Product::kVersion + QStringLiteral("&xcnt=0"));
}
