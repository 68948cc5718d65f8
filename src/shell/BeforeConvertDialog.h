#pragma once

#include <QDialog>

class AppContext;
class BatchDriver;
class MainWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// "frmBeforeConvert": the run's options, a warning about low-bitrate MP3s,
// and Continue, which filters the list, builds the batch and starts it.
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
    void BuildFilesArray(bool checkBitrates);
    void composeInformation();
    void filterRows();

    AppContext& context_;
    MainWindow& window_;
    BatchDriver& driver_;
    bool foundBelow128_ = false;
    bool found128OrBelow_ = false;
};
