#pragma once

#include "options/OptionsHost.h"
#include "platform/Desktop.h"
#include "platform/SharedFileDialog.h"
#include "queue/QueueRow.h"
#include "web/FirstRunHost.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>

#include <memory>

class AppContext;
class AutoUpdate;
class BatchDriver;
class CommandBridge;
class FirstRunFlow;
class DirectoryScan;
class RunPresenter;
class FileQueue;
class QAction;
class QueueCommands;
class QGroupBox;
class QLabel;
class QPushButton;
class QueueList;
class TagEditor;
class WebPanel;

// "frmMain": the program frame with the file list and its buttons, the tag
// editor and the web frame side by side below it, and the status bar.
class MainWindow : public QMainWindow, public OptionsHost, public FirstRunHost {
    Q_OBJECT
public:
    MainWindow(AppContext& context, const Desktop& desktop);
    ~MainWindow() override;

    // Caption, remembered placement, first-run layout or crash check, and
    // "Starting Tolvane" in the log.
    void load();

    // After a run: the status line recounted, the messages shown, the list
    // given back.
    void restoreUi();
    // Ends the program as File > Exit does, without the question a running
    // conversion would raise: for the session's end and the shell's signals.
    void quitWithoutAsking();
    void updateStatus();
    void setListButtonsEnabled(bool enabled);
    void removeRows(const QList<int>& ascending);

    // The list's columns for the encoder chosen at start-up.
    void createListColumns();
    // Switches list columns and tag editor to an encoder and stores it as
    // the encoder choice.
    void applyEncoderLayout(EncoderKind encoder) override;

    // The web frame covers the program frame during a first run; leaving
    // puts it back where it was recorded.
    void enterFirstRunLayout();
    void leaveFirstRunLayout() override;
    bool inFirstRunLayout() const { return firstRunLayout_; }
    // The web frame's place before the first run moved it, in twips.
    QRect savedWebGeometry() const { return savedWebGeometry_; }

    AppContext& context() override { return context_; }
    const Desktop& desktop() const override { return desktop_; }
    SharedFileDialog& fileDialog() override { return fileDialog_; }
    QueueList* lvwFiles() const { return lvwFiles_; }
    FileQueue& fileQueue() { return *fileQueue_; }
    DirectoryScan& directoryScan() override { return *directoryScan_; }
    QueueCommands& queueCommands() { return *queueCommands_; }
    TagEditor* tagEditor() const { return fraTagEditor_; }
    WebPanel* webPanel() const override { return fraWeb_; }
    QGroupBox* programFrame() const { return fraProgram_; }
    QPushButton* cmdAddFiles() const { return cmdAddFiles_; }
    QPushButton* cmdAddDir() const { return cmdAddDir_; }
    QPushButton* cmdRemove() const { return cmdRemove_; }
    QPushButton* cmdEncode() const { return cmdEncode_; }
    QString statusText() const;

    BatchDriver& batchDriver() { return *batchDriver_; }
    CommandBridge& commandBridge() { return *commandBridge_; }
    RunPresenter& runPresenter() { return *runPresenter_; }
    QWidget* dialogOwner() override { return this; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanes();
    void buildMenus();
    void connectQueue();
    void connectWeb();
    void runAutoUpdate();
    void restorePlacement();
    QRect insideScreen(QRect outer) const;
    void followFrame();
    QRect outerPlacement() const;
    void storePlacement();
    void layOutPanes();
    void checkForCrash();
    void shutDown();

    AppContext& context_;
    Desktop desktop_;
    SharedFileDialog fileDialog_;
    QGroupBox* fraProgram_;
    QueueList* lvwFiles_;
    QWidget* fraButtons_;
    QPushButton* cmdAddFiles_;
    QPushButton* cmdAddDir_;
    QPushButton* cmdRemove_;
    QPushButton* cmdEncode_;
    TagEditor* fraTagEditor_;
    WebPanel* fraWeb_;
    QLabel* statusLabel_;
    QLabel* notAddedLabel_;
    std::unique_ptr<FileQueue> fileQueue_;
    std::unique_ptr<DirectoryScan> directoryScan_;
    std::unique_ptr<QueueCommands> queueCommands_;
    std::unique_ptr<BatchDriver> batchDriver_;
    std::unique_ptr<RunPresenter> runPresenter_;
    std::unique_ptr<FirstRunFlow> firstRunFlow_;
    std::unique_ptr<CommandBridge> commandBridge_;
    std::unique_ptr<AutoUpdate> autoUpdate_;
    // Whether closing during a run asks first; the session manager's quit
    // and the shell's signals do not.
    bool askBeforeStopping_ = true;
    bool firstRunLayout_ = false;
    QRect savedWebGeometry_;
    // The stored placement is the outer one, but only the inner size can be
    // set, and the frame is known once the window manager has framed the
    // window: until then the stored outer size waits here to be applied.
    QRect restoredOuter_;
    bool outerSizePending_ = false;
    QMargins normalFrame_;
};
