#pragma once

#include "platform/EncoderKind.h"
#include "platform/TempFolderPlace.h"

#include <QDialog>

class AppContext;
class OptionsHost;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;

// "frmOptions": the encoder with the SoundVQ encoder's path or whether
// Tolvane's own can run, and where
// temporary WAV files go. The controls hold copies of the settings; nothing
// is stored or takes effect before Apply or OK.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(OptionsHost& owner);

    // Fills the dialog from the stored settings and the current encoder
    // choice, then shows it modally over the main window.
    static void showOptions(OptionsHost& owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* buildEncodingFrame();
    QGroupBox* buildProgramFrame();
    QLayout* buildButtonRow();

    void load();
    void showNttEncoder();
    void showOwnEncoder();
    // Selecting from code runs the click handler, as a click would.
    void selectEncoder(EncoderKind encoder);
    void selectTempDirLoc(TempFolderPlace place);
    // By the enums' numbers, which are the buttons' ids.
    void encoderClicked(int id);
    void tempDirLocClicked(int id);
    void browseSvq();
    void browseTempFolder();
    void apply();
    void enableApply();
    bool soundVqSelected() const;

    OptionsHost& owner_;
    AppContext& context_;
    QButtonGroup* optEncoder_;
    QLabel* lblNttPath_;
    QLabel* lblOwnEncoder_;
    QLineEdit* txtSVQLocation_;
    QSpinBox* txtConcurrentFiles_;
    QButtonGroup* optTempDirLoc_;
    QLineEdit* txtTempSpecLoc_;
    QLabel* lblMail_;
    QPushButton* cmdApply_;
};
