/*
 * Carries out the first-run commands through the shared context and the main window's
 * FirstRunHost. acceptTerms and locateSvq can store an encoder path and then reload the second
 * first-run page. finishFirstRun marks the first run done, starts the panel's timers, restores the
 * normal layout and opens the welcome page.
 */
#include "web/FirstRunFlow.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/SharedFileDialog.h"
#include "web/FirstRunHost.h"
#include "web/WebPanel.h"

#include <QFileInfo>

FirstRunFlow::FirstRunFlow(AppContext& context, FirstRunHost& host) : context_(context), host_(host) {}

void FirstRunFlow::acceptTerms()
{
    context_.firstRun = false;
    const QString standard = context_.paths().svqDefaultLocation();
    // The standard path is stored only when a file exists there; otherwise the setting keeps its
    // value.
    if (QFileInfo(standard).isFile())
        context_.settings().set<Setting::SvqPath>(standard);
    showSecondPage();
}

// The page learns of the encoder known at start-up; a located one counts
// from the next start.
void FirstRunFlow::showSecondPage()
{
    host_.webPanel()->navigateTo(QStringLiteral("/tolvane/firstrun2.php3?svq=")
        + (context_.svqPath.isEmpty() ? QString() : QStringLiteral("1")));
}

void FirstRunFlow::locateSvq()
{
    SharedFileDialog& dialog = host_.fileDialog();
    // Going two steps up from the standard encoder file gives the vendor folder:
    // C:/V/SoundVQ/x.exe gives C:/V.
    const QString vendorFolder = QFileInfo(QFileInfo(context_.paths().svqDefaultLocation()).path()).path();
    dialog.setFileName(vendorFolder + QStringLiteral("/svqbatch.exe"));
    // When showOpen returns false, nothing is stored and no message is shown.
    if (!dialog.showOpen(host_.dialogOwner(), Product::kSvqFileFilter, false))
        return;
    const QString chosen = dialog.fileName();
    if (chosen.isEmpty()) {
        host_.desktop().dialogs.message(host_.dialogOwner(), Product::kName,
            QStringLiteral("You must have the SoundVQ encoder installed in order to run Tolvane."), Dialogs::Icon::None);
        return;
    }
    context_.settings().set<Setting::SvqPath>(chosen);
    showSecondPage();
}

void FirstRunFlow::finishFirstRun()
{
    context_.settings().set<Setting::FirstRun>(false);
    // The encoder kind follows context_.svqPath, the path known at start-up, not the setting
    // written above.
    if (!context_.svqPath.isEmpty())
        context_.useEncoder = EncoderKind::SoundVq;
    WebPanel* web = host_.webPanel();
    web->tmrAd().start();
    web->tmrStartup().start();
    host_.leaveFirstRunLayout();
    host_.applyEncoderLayout(context_.useEncoder);
    web->navigateTo(QStringLiteral("/tolvane/welcome.php3?version=") + Product::kVersion + QStringLiteral("&xcnt=0"));
}
