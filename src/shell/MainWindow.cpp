/*
 * Builds the main window and drives its life. The constructor creates the panes and menus and
 * wires the list, its buttons, the tag editor and the web panel to the queue, command bridge and
 * auto-update objects; the Encode button opens BeforeConvertDialog. load() restores the placement,
 * then either lays out the first run or checks for a crash log, and recovers from an unclean end.
 * The placement is stored as the framed, outer rectangle, but only the inner size can be set, so
 * restoredOuter_ waits until followFrame learns the frame. Closing may ask during a run, cancels
 * any update, aborts the batch and stores settings.
 */
#include "shell/MainWindow.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "shell/MessageWindow.h"
#include "shell/RunPresenter.h"
#include "options/OptionsDialog.h"
#include "platform/Dialogs.h"
#include "platform/Named.h"
#include "platform/Opener.h"
#include "platform/Twips.h"
#include "queue/DirectoryScan.h"
#include "queue/FileQueue.h"
#include "queue/NotAdded.h"
#include "queue/QueueCommands.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/TagEditor.h"
#include "update/AutoUpdate.h"
#include "web/CommandBridge.h"
#include "web/FirstRunFlow.h"
#include "web/PageFacts.h"
#include "web/WebPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Pane sizes are written in twips and divided into pixels; the integer division truncates.
constexpr int kMargin = 120 / Twips::kPerPixel;
constexpr int kBandGap = 110 / Twips::kPerPixel;
constexpr int kBandHeight = 3300 / Twips::kPerPixel;
constexpr int kTagEditorWidth = 4800 / Twips::kPerPixel;

// Only a window that is not minimized, maximized or full screen shows its normal placement in
// geometry() and frameGeometry().
bool isNormal(Qt::WindowStates state)
{
    return !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Converts each coordinate separately, so a rectangle can be kept in twips and brought back with
// toPixels.
QRect toTwips(const QRect& pixels)
{
    return QRect(Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y()), Twips::fromPixels(pixels.width()),
        Twips::fromPixels(pixels.height()));
}

QRect toPixels(const QRect& twips)
{
    return QRect(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
        Twips::toPixels(twips.height()));
}
}

MainWindow::MainWindow(AppContext& context, const Desktop& desktop)
    : context_(context), desktop_(desktop), fileDialog_(desktop.dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    buildPanes();
    buildMenus();
    connectQueue();
    connectWeb();
    // The presenter is built first because the driver takes a reference to it; the cancel callback
    // is set only afterwards because it needs the driver.
    runPresenter_ = std::make_unique<RunPresenter>(*this);
    batchDriver_ = std::make_unique<BatchDriver>(context_, *runPresenter_);
    runPresenter_->setCancel([this] { batchDriver_->cancel(); });
    // When the session manager asks to save data, a later close skips the stop-and-quit question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { askBeforeStopping_ = false; });
    connect(cmdEncode_, &QPushButton::clicked, this,
        [this] { BeforeConvertDialog::openFor(context_, *this, *batchDriver_); });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildPanes()
{
    auto* central = new QWidget(this);
    // The filter lets a resize of the central widget redo the pane layout in eventFilter.
    central->installEventFilter(this);
    setCentralWidget(central);

    fraProgram_ = new QGroupBox(QStringLiteral("Files to convert/encode:"), central);
    fraProgram_->setObjectName(QStringLiteral("fraProgram"));
    lvwFiles_ = new QueueList(fraProgram_);
    fraButtons_ = new QWidget(fraProgram_);
    fraButtons_->setObjectName(QStringLiteral("fraButtons"));
    cmdAddFiles_ = named(new QPushButton(QStringLiteral("&Add files to list"), fraButtons_), "cmdAddFiles");
    cmdAddDir_ = named(new QPushButton(QStringLiteral("Add &directories to list"), fraButtons_), "cmdAddDir");
    cmdRemove_ = named(new QPushButton(QStringLiteral("&Remove selected files"), fraButtons_), "cmdRemove");
    cmdEncode_ = named(new QPushButton(QStringLiteral("&Encode files!"), fraButtons_), "cmdEncode");
    // Remove stays disabled until a click in the list leaves a selection.
    cmdRemove_->setEnabled(false);
    auto* buttonRow = new QHBoxLayout(fraButtons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* each : {cmdAddFiles_, cmdAddDir_, cmdRemove_, cmdEncode_})
        buttonRow->addWidget(each);
    auto* programLayout = new QVBoxLayout(fraProgram_);
    programLayout->addWidget(lvwFiles_, 1);
    programLayout->addWidget(fraButtons_, 0, Qt::AlignHCenter);

    fraTagEditor_ = new TagEditor(context_, *lvwFiles_, central);
    fraWeb_ = new WebPanel(central);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(statusLabel_, 1);
    notAddedLabel_ = new QLabel(this);
    notAddedLabel_->setObjectName(QStringLiteral("NotAdded"));
    statusBar()->addWidget(notAddedLabel_, 1);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* options = file->addAction(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    connect(options, &QAction::triggered, this, [this] { OptionsDialog::showOptions(*this); });
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* web = menuBar()->addMenu(QStringLiteral("&Web"));
    const QList<std::tuple<QString, const char*, QString>> pages = {
        {QStringLiteral("&Brellis"), "mnuWebBrellis", QStringLiteral("/")},
        {QStringLiteral("&Download Software"), "mnuWebDL", QStringLiteral("/software/")},
        {QStringLiteral("Discussion &Forum"), "mnuWebForum", QStringLiteral("/bbs/")},
    };
    for (const auto& [caption, name, path] : pages) {
        QAction* item = web->addAction(caption);
        item->setObjectName(QLatin1String(name));
        // The init-capture copies the page's path into the closure, and the URL is built only when
        // the item is triggered.
        connect(item, &QAction::triggered, this, [this, path = path] { desktop_.opener.open(fraWeb_->siteUrl(path)); });
    }
}

void MainWindow::connectWeb()
{
    fraWeb_->setSiteBase(context_.siteBase);
    fraWeb_->setPageFacts([this] { return PageFacts::of(context_); });
    firstRunFlow_ = std::make_unique<FirstRunFlow>(context_, *this);
    // The bridge is built after firstRunFlow_, which it takes by reference; its site base is read
    // from the web panel whenever it is needed.
    commandBridge_ = std::make_unique<CommandBridge>(context_, *firstRunFlow_, desktop_.opener, [this] { return fraWeb_->siteBase(); });
    fraWeb_->setNavigationDecider(
        [this](const BrowserView::Navigation& navigation) { return commandBridge_->decide(navigation); });
    commandBridge_->setAutoUpdate([this] { runAutoUpdate(); });
}

// One update at a time: a page may ask again while one runs.
void MainWindow::runAutoUpdate()
{
    if (autoUpdate_ && autoUpdate_->running())
        return;
    AutoUpdate::Options options = AutoUpdate::Options::forApplication(fraWeb_->siteBase());
    // When the update ends the run, any batch still converting is aborted.
    options.endRun = [this] { batchDriver_->abortForShutdown(); };
    // Assigning a new AutoUpdate destroys the previous one, which has already stopped running.
    autoUpdate_ = std::make_unique<AutoUpdate>(context_, desktop_.launcher, this, std::move(options));
    connect(autoUpdate_.get(), &AutoUpdate::browserHideRequested, fraWeb_, &WebPanel::showBehindText);
    connect(autoUpdate_.get(), &AutoUpdate::panelShowRequested, fraWeb_, &WebPanel::showBrowserAgain);
    connect(autoUpdate_.get(), &AutoUpdate::messagesWaiting, this, [this] { MessageWindow::showPending(context_.messages(), desktop_.dialogs, this); });
    autoUpdate_->run();
}

void MainWindow::connectQueue()
{
    fileQueue_ = std::make_unique<FileQueue>(context_, *lvwFiles_, desktop_.dialogs, this);
    fileQueue_->setStatusListener([this] { updateStatus(); });
    directoryScan_ = std::make_unique<DirectoryScan>(context_, *fileQueue_, desktop_.dialogs, this);
    queueCommands_ = std::make_unique<QueueCommands>(
        *fileQueue_, *lvwFiles_, fileDialog_, *directoryScan_, desktop_.dialogs, desktop_.opener, this);
    QueueCommands* commands = queueCommands_.get();
    connect(cmdAddFiles_, &QPushButton::clicked, commands, &QueueCommands::addFiles);
    connect(cmdAddDir_, &QPushButton::clicked, this, [this] { directoryScan_->addDirectoryCommand(); });
    connect(cmdRemove_, &QPushButton::clicked, commands, &QueueCommands::removeSelected);
    connect(lvwFiles_, &QueueList::clickedInList, this,
        [this] { cmdRemove_->setEnabled(!lvwFiles_->selectedPositions().isEmpty()); });
    // This only ever turns Remove off: it keeps its state while rows remain and disables it once
    // the list is empty.
    const auto disableRemoveWhenEmpty
        = [this] { cmdRemove_->setEnabled(cmdRemove_->isEnabled() && lvwFiles_->count() > 0); };
    connect(&lvwFiles_->rows(), &QAbstractItemModel::rowsRemoved, this, disableRemoveWhenEmpty);
    connect(&lvwFiles_->rows(), &QAbstractItemModel::modelReset, this, disableRemoveWhenEmpty);
    connect(lvwFiles_, &QueueList::keyReleased, fraTagEditor_, &TagEditor::showTagsOfSelection);
    connect(lvwFiles_, &QueueList::leftButtonReleased, fraTagEditor_, &TagEditor::showTagsOfSelection);
    connect(lvwFiles_, &QueueList::rightButtonReleased, commands, &QueueCommands::showPopup);
    connect(lvwFiles_, &QueueList::deletePressed, commands, &QueueCommands::removeSelected);
    connect(lvwFiles_, &QueueList::pathsDropped, commands, &QueueCommands::admitDropped);
    connect(fraTagEditor_, &TagEditor::whereLabelsClicked, this,
        [this] { fraWeb_->navigateTo(QStringLiteral("/tolvane/wherelabels.php3")); });
}

void MainWindow::createListColumns()
{
    fileQueue_->createColumns(context_.useEncoder);
}

void MainWindow::applyEncoderLayout(EncoderKind encoder)
{
    fraTagEditor_->layOutFor(encoder);
    fileQueue_->switchColumns(encoder);
    context_.useEncoder = encoder;
    // The encoder is stored only after the tag editor and columns have switched to it.
    context_.settings().set<Setting::UseEncoder>(encoder);
}

void MainWindow::load()
{
    setWindowTitle(Product::kName + QStringLiteral(" v") + Product::kVersion);
    // The placement is applied before show(); followFrame is called after it, because the frame
    // can be measured only on a visible window.
    restorePlacement();
    if (context_.firstRun)
        enterFirstRunLayout();
    fileDialog_.setInitialFolder(context_.settings().value<Setting::FileDialogFolder>());
    show();
    followFrame();
    // A first run makes no crash check.
    if (!context_.firstRun)
        checkForCrash();
    context_.log().writeLog(QStringLiteral("Starting Tolvane"));
    BatchDriver::recoverFromUncleanEnd(context_);
    // What the recovery could not mend is said at once, not after a run.
    MessageWindow::showPending(context_.messages(), desktop_.dialogs, this);
}

void MainWindow::restorePlacement()
{
    // A missing stored value falls back to a share of the screen: on 1920×1080 the window gets
    // left 192, top 108, width 1344 and height 756.
    const QRect screen = this->screen()->geometry();
    const UserSettings& settings = context_.settings();
    const int left = settings.stored<Setting::MainLeft>().value_or(qRound(0.1 * screen.width()));
    const int top = settings.stored<Setting::MainTop>().value_or(qRound(0.1 * screen.height()));
    const int width = settings.stored<Setting::MainWidth>().value_or(qRound(0.7 * screen.width()));
    const int height = settings.stored<Setting::MainHeight>().value_or(qRound(0.7 * screen.height()));
    restoredOuter_ = insideScreen(QRect(left, top, width, height));
    // For now the outer size is set as the inner size; followFrame shrinks it once the frame is
    // known.
    outerSizePending_ = true;
    move(restoredOuter_.topLeft());
    resize(restoredOuter_.size());
    // Activating the layout gives the central widget a size before layOutPanes reads it.
    layout()->activate();
    layOutPanes();

    // 1 means minimized, 2 maximized and anything else normal, matching storePlacement.
    const int state = settings.value<Setting::MainState>();
    if (state == 1)
        setWindowState(Qt::WindowMinimized);
    else if (state == 2)
        setWindowState(Qt::WindowMaximized);
}

// A placement stored on a larger screen, at another scale or by another
// window system would put the title bar out of reach: it is brought inside.
QRect MainWindow::insideScreen(QRect outer) const
{
    const QRect available = screen()->availableGeometry();
    // The size is bounded first, so after the right and bottom edges are moved in, the left and
    // top still fit. For example, on an available area of 0,0 1280×800, a rectangle at 1000,100
    // sized 1344×756 becomes 1280 wide, and moving its right edge to 1279 brings its left edge to
    // 0.
    outer.setSize(outer.size().boundedTo(available.size()));
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer;
}

bool MainWindow::event(QEvent* event)
{
    // The base class handles the event first, so followFrame sees the geometry after the move or
    // resize.
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
        followFrame();
    return handled;
}

// The frame the window manager draws around the normal window: once it is
// known, the stored outer placement is applied without it, and shutdown adds
// it back to the normal geometry. A window that starts maximized gets this
// when first restored to normal.
void MainWindow::followFrame()
{
    if (!isVisible() || !isNormal(windowState()))
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    // Each margin is the distance between the inner and outer edges; an inner rectangle at 105,130
    // inside an outer one at 100,100 gives a left frame of 5 and a top frame of 30.
    normalFrame_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
    // A null frame means the window has not been framed yet, so the stored size keeps waiting;
    // once applied, it is never applied again.
    if (!outerSizePending_ || normalFrame_.isNull())
        return;
    outerSizePending_ = false;
    move(restoredOuter_.topLeft());
    // Shrinking by the frame makes the outer size equal the stored one.
    resize(restoredOuter_.size().shrunkBy(normalFrame_));
}

// Maximized or minimized, the placement kept is the normal one, so the next
// start restores the same normal window in the same state.
QRect MainWindow::outerPlacement() const
{
    // A normal, visible window reports its frame; while the frame is still unknown the stored
    // rectangle is kept; otherwise the normal geometry is widened by the last measured frame.
    if (isNormal(windowState()) && isVisible())
        return frameGeometry();
    if (outerSizePending_)
        return restoredOuter_;
    return normalGeometry().marginsAdded(normalFrame_);
}

void MainWindow::enterFirstRunLayout()
{
    firstRunLayout_ = true;
    fraWeb_->tmrAd().stop();
    fraWeb_->tmrStartup().stop();
    // The web frame's place is kept in twips and brought back by leaveFirstRunLayout through
    // toPixels.
    savedWebGeometry_ = toTwips(fraWeb_->geometry());
    fraProgram_->hide();
    // The web frame takes the hidden program frame's rectangle.
    fraWeb_->setGeometry(fraProgram_->geometry());
    desktop_.dialogs.message(this, Product::kName,
        QStringLiteral("You must be connected to the Internet the first time you run Tolvane!  If you ")
            + QStringLiteral("are not, please connect now..."),
        Dialogs::Icon::None);
    // There is nothing to tag before the list shows; the keys go to the pages.
    fraTagEditor_->setEnabled(false);
    fraWeb_->navigateTo(QStringLiteral("/tolvane/firstrun.php3"));
}

void MainWindow::leaveFirstRunLayout()
{
    firstRunLayout_ = false;
    fraTagEditor_->setEnabled(true);
    fraWeb_->setGeometry(toPixels(savedWebGeometry_));
    // The program frame gets its place for the present window size before it
    // shows, so the list is first shown at its real width.
    layOutPanes();
    fraProgram_->show();
}

void MainWindow::checkForCrash()
{
    const ActivityLog& log = context_.log();
    if (!log.logExists())
        return;
    desktop_.dialogs.message(this, Product::kName,
        QStringLiteral("Warning:  A logfile has been found, indicating that \r\n")
            + QStringLiteral("Tolvane crashed the last time you ran it.  This information \r\n")
            + QStringLiteral("will now be opened in the message window.  Please \r\n")
            + QStringLiteral("copy & paste the info and mail it to <") + Product::kSupportEmail
            + QStringLiteral(">.  Thanks!"),
        Dialogs::Icon::Information);
    // The log is loaded into the messages before it is rotated, so the message window shows its
    // contents.
    log.loadLogIntoMessages(context_.messages());
    log.rotateLog();
    MessageWindow::showPending(context_.messages(), desktop_.dialogs, this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        layOutPanes();
    return QMainWindow::eventFilter(watched, event);
}

// The bottom band keeps its height; the program frame takes the rest, and
// every pane stretches with the window's width.
void MainWindow::layOutPanes()
{
    // A minimized window has no usable size, and during a first run the web frame keeps the
    // program frame's place.
    if (isMinimized() || firstRunLayout_)
        return;
    const QSize area = centralWidget()->size();
    // A larger font makes the tag editor need more room than the band has.
    const QSize tagEditorNeeds = fraTagEditor_->minimumSizeHint();
    // For instance, with a margin of 8, a gap of 7 and a band of 220 pixels, a 600-pixel-high area
    // puts the band at 372 and leaves the program frame 357 pixels.
    const int bandHeight = std::max(kBandHeight, tagEditorNeeds.height());
    const int tagEditorWidth = std::max(kTagEditorWidth, tagEditorNeeds.width());
    const int bandTop = area.height() - kMargin - bandHeight;
    const int programHeight = bandTop - kBandGap - kMargin;
    // When there is no room, the program frame keeps its last geometry, and so does the web frame
    // below.
    if (programHeight > 0 && area.width() > 2 * kMargin)
        fraProgram_->setGeometry(kMargin, kMargin, area.width() - 2 * kMargin, programHeight);
    fraTagEditor_->setGeometry(kMargin, bandTop, tagEditorWidth, bandHeight);
    // The web frame starts a margin to the right of the tag editor and takes the remaining width.
    const int webLeft = kMargin + tagEditorWidth + kMargin;
    if (area.width() - webLeft - kMargin > 0)
        fraWeb_->setGeometry(webLeft, bandTop, area.width() - webLeft - kMargin, bandHeight);
}

void MainWindow::removeRows(const QList<int>& ascending)
{
    fileQueue_->removeRows(ascending);
}

void MainWindow::restoreUi()
{
    // The status line counts the files as they are after the run.
    fileQueue_->recount();
    MessageWindow::showPending(context_.messages(), desktop_.dialogs, this);
    setListButtonsEnabled(true);
}

void MainWindow::setListButtonsEnabled(bool enabled)
{
    for (QPushButton* each : {cmdAddDir_, cmdAddFiles_, cmdEncode_})
        each->setEnabled(enabled);
    // Remove also needs at least one row in the list.
    cmdRemove_->setEnabled(enabled && lvwFiles_->count() > 0);
    // While a run is going, the queue commands are locked as well, not just the buttons.
    queueCommands_->setLocked(!enabled);
    // A run keeps the options it started with; changing them meanwhile
    // would only confuse.
    findChild<QAction*>(QStringLiteral("mnuOptions"))->setEnabled(enabled);
}

void MainWindow::updateStatus()
{
    statusLabel_->setText(fileQueue_->statusText());
    const NotAdded& notAdded = fileQueue_->notAdded();
    notAddedLabel_->setText(notAdded.summary());
    notAddedLabel_->setToolTip(notAdded.details());
}

QString MainWindow::statusText() const
{
    return statusLabel_->text();
}

void MainWindow::quitWithoutAsking()
{
    askBeforeStopping_ = false;
    // close() goes through closeEvent, which now skips the stop-and-quit question.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A stray click must not throw away a long run.
    if (askBeforeStopping_ && batchDriver_->running()
        && desktop_.dialogs.message(this, Product::kName, QStringLiteral("Files are still being converted. Stop and quit?"),
               Dialogs::Icon::Question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // A waiting update ends first, so that nothing is logged after the rotation.
    if (autoUpdate_)
        autoUpdate_->cancel();
    batchDriver_->abortForShutdown();
    shutDown();
    event->accept();
}

// Each step goes on whatever the one before did; a failed write is skipped.
void MainWindow::shutDown()
{
    context_.settings().set<Setting::FileDialogFolder>(fileDialog_.folderOfFileName());
    context_.log().writeLog(QStringLiteral("Closing Tolvane"));
    context_.log().rotateLog();
    storePlacement();
}

void MainWindow::storePlacement()
{
    UserSettings& settings = context_.settings();
    const QRect outer = outerPlacement();
    // A Wayland compositor places the window itself and never tells where:
    // the position stored by another session stays as it was.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        settings.set<Setting::MainLeft>(outer.x());
        settings.set<Setting::MainTop>(outer.y());
    }
    settings.set<Setting::MainWidth>(outer.width());
    settings.set<Setting::MainHeight>(outer.height());
    // 1, 2 and 0 are the states restorePlacement reads back.
    settings.set<Setting::MainState>(isMinimized() ? 1 : isMaximized() ? 2 : 0);
    fileQueue_->storeColumnWidths();
}
