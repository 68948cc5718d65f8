#pragma once

#include <QDialog>

class Dialogs;
class QCheckBox;
class QLayout;
class SettingsStore;

// "SoundVQ Encoder Found": offered at start-up when the SoundVQ encoder sits
// at its standard place while the built-in encoder is in use. The answer is
// stored at once; closing the window by its frame stores nothing.
class SvqFoundPrompt : public QDialog {
    Q_OBJECT
public:
    SvqFoundPrompt(SettingsStore& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    void ask();

private:
    void fitToText(QLayout& layout);
    void answer(const QString& useEncoder);

    SettingsStore& settings_;
    Dialogs& dialogs_;
    QCheckBox* chkNoAsk_;
};
