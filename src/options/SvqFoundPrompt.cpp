/*
 * Builds the prompt asking whether the SoundVQ encoder should become the default, sized once to
 * its wrapped text. ask shows it modally through Dialogs; Yes and No both go through answer, which
 * stores the encoder and closes with accept.
 */
#include "options/SvqFoundPrompt.h"

#include "platform/Dialogs.h"
#include "platform/UserSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SvqFoundPrompt::SvqFoundPrompt(UserSettings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), dialogs_(dialogs), chkNoAsk_(new QCheckBox(QStringLiteral("Don't ask me this any more"), this))
{
    setObjectName(QStringLiteral("frmSVQFound"));
    setWindowTitle(QStringLiteral("SoundVQ Encoder Found"));

    auto* heading = new QLabel(QStringLiteral("SoundVQ Encoder Found"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont headingFont(QStringLiteral("Arial"));
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 4);
    heading->setFont(headingFont);

    auto* found = new QLabel(QStringLiteral(
        "The Yamaha SoundVQ encoder was found installed on your system.  Tolvane ships with its own encoder, "
        "however it does not support everything (i.e. artist/copyright tags).  The built-in encoder is faster, "
        "however.  Would you like to use the SoundVQ encoder as your default encoder?"), this);
    found->setObjectName(QStringLiteral("lblFound"));
    found->setWordWrap(true);
    chkNoAsk_->setObjectName(QStringLiteral("chkNoAsk"));

    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setObjectName(QStringLiteral("cmdYes"));
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(QStringLiteral("cmdNo"));
    connect(yes, &QPushButton::clicked, this, [this] { answer(EncoderKind::SoundVq); });
    connect(no, &QPushButton::clicked, this, [this] { answer(EncoderKind::Ntt); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(found);
    layout->addWidget(chkNoAsk_);
    layout->addLayout(buttons);
    // Runs last, once every widget is in the layout, since the size comes from the layout's
    // contents.
    fitToText(*layout);
}

// A fixed dialog 420 pixels wide, wider when a larger font needs it, and as
// tall as the wrapped message then is.
void SvqFoundPrompt::fitToText(QLayout& layout)
{
    // Activating first makes the layout compute its sizes now, before the dialog is ever shown.
    layout.activate();
    const int width = std::max(420, layout.totalMinimumSize().width());
    // The wrapped message's height depends on the width, so it is asked for at the chosen width: a
    // layout whose minimum is 380 pixels wide gets 420 and the height its text takes at 420.
    setFixedSize(width, std::max(layout.totalMinimumSize().height(), layout.totalHeightForWidth(width)));
}

void SvqFoundPrompt::ask()
{
    dialogs_.exec(*this);
}

void SvqFoundPrompt::answer(EncoderKind encoder)
{
    // An unchecked box leaves the start-up check setting as it was; this never turns it back on.
    if (chkNoAsk_->isChecked())
        settings_.set<Setting::CheckSvqAtStartup>(false);
    settings_.set<Setting::UseEncoder>(encoder);
    accept();
}
