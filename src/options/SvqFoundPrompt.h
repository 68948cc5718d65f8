#pragma once

#include "platform/EncoderKind.h"

#include <QDialog>

class Dialogs;
class QCheckBox;
class QLayout;
class UserSettings;

// "SoundVQ Encoder Found": offered at start-up when the SoundVQ encoder sits
// at its standard place while the built-in encoder is in use. The answer is
// stored at once; closing the window by its frame stores nothing.
class SvqFoundPrompt : public QDialog {
    Q_OBJECT
public:
    SvqFoundPrompt(UserSettings& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    void ask();

private:
    void fitToText(QLayout& layout);
    void answer(EncoderKind encoder);

    UserSettings& settings_;
    Dialogs& dialogs_;
    QCheckBox* chkNoAsk_;
};
