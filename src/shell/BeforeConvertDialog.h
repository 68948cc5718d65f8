#pragma once

#include "core/BatchEntry.h"

#include <QDialog>
#include <QList>

class AppContext;
class BatchDriver;
class MainWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
struct RunOptions;

// "frmBeforeConvert": the run's options, a warning about low-bitrate MP3s,
// and Continue, which filters the list and starts the run.
class BeforeConvertDialog : public QDialog {
    Q_OBJECT
public:
    BeforeConvertDialog(AppContext& context, MainWindow& window, BatchDriver& driver);

    // The Encode button: opens the dialog when the list holds rows.
    static void openFor(AppContext& context, MainWindow& window, BatchDriver& driver);

    void optStereoMonoClick(int index);
    void cmdOKClick();
    // Stores the five options, as closing the dialog does.
    void storeSettings();

    QString information() const;
    QLabel* lblTitle;
    QLabel* lblInfo;
    QCheckBox* chkSkipIfVQF;
    QCheckBox* chkIdleProcess;
    QCheckBox* chkShowEncoder;
    QCheckBox* chkRemoveMP3;
    QComboBox* cboBitrate;
    QComboBox* cboQuality;
    QRadioButton* optStereo;
    QRadioButton* optMono;

private:
    void buildLayout();
    void restoreSettings();
    void findLowBitrates();
    // The run the dialog's choices and the list make.
    RunOptions runOptions() const;
    QList<BatchEntry> entries(const RunOptions& options) const;
    void composeInformation();
    void filterRows();

    AppContext& context_;
    MainWindow& window_;
    BatchDriver& driver_;
    bool foundBelow128_ = false;
    bool found128OrBelow_ = false;
};
