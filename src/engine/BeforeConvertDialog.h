#pragma once

#include <QDialog>

class AppContext;
class BatchDriver;
class EngineHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// "frmBeforeConvert": the run's options, a warning about low-bitrate MP3s,
// and Continue, which filters the list, builds the batch and starts it.
class BeforeConvertDialog : public QDialog {
    Q_OBJECT
public:
    BeforeConvertDialog(AppContext& context, EngineHost& host, BatchDriver& driver);

    // The Encode button: opens the dialog when the list holds rows.
    static void openFor(AppContext& context, EngineHost& host, BatchDriver& driver);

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
    EngineHost& host_;
    BatchDriver& driver_;
    bool foundBelow128_ = false;
    bool found128OrBelow_ = false;
};
