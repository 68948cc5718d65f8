/*
 * Shows the confirmation dialog before a batch conversion. It reports how many files are listed,
 * warns about low-bitrate MP3 rows, and offers the encoding options loaded from the stored
 * settings. Continue removes rows that cannot be converted, stores the choices, builds run options
 * and one batch entry per remaining row, closes the dialog and hands both to the batch driver.
 * openFor is the entry point: it does nothing for an empty list and stores the options again once
 * the dialog closes, whichever button closed it.
 */
#include "shell/BeforeConvertDialog.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/BatchDriver.h"
#include "engine/BitrateChoices.h"
#include "engine/RunOptions.h"
#include "platform/Dialogs.h"
#include "platform/Named.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Turns the bitrates offered for an encoder and channel count into list texts such as "64 Kbps";
// runOptions parses them back from their first two characters.
QStringList bitrateTexts(EncoderKind encoder, int channels)
{
    QStringList texts;
    for (const int kbps : BitrateChoices::offered(encoder, channels))
        texts << QString::number(kbps) + QStringLiteral(" Kbps");
    return texts;
}

// The "BR:" column as a number; nothing for a WAV row or unreadable text.
std::optional<int> bitrateOf(const QueueRow& row)
{
    const QString text = row.value(QueueRow::Field::Bitrate);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Surrounding spaces are trimmed before parsing, so " 112 " gives 112, while "---" or text
    // that is no integer gives nothing.
    if (text == QStringLiteral("---") || !ok)
        return std::nullopt;
    return value;
}

}

BeforeConvertDialog::BeforeConvertDialog(AppContext& context, MainWindow& window, BatchDriver& driver)
    : QDialog(&window), lblTitle(named(new QLabel(this), "lblTitle")), lblInfo(named(new QLabel(this), "lblInfo")),
      chkSkipIfVQF(named(new QCheckBox(QStringLiteral("Don't convert if a .vqf file of the same name already exists"), this), "chkSkipIfVQF")),
      chkIdleProcess(named(new QCheckBox(QStringLiteral("Background encoding - runs encoder at a low priority to not bog down your system... takes longer to encode"), this), "chkIdleProcess")),
      chkShowEncoder(named(new QCheckBox(QStringLiteral("Show encoder while encoding (for debugging)"), this), "chkShowEncoder")),
      chkRemoveMP3(named(new QCheckBox(QStringLiteral("Remove MP3 after conversion (NOT ENABLED IN BETA VERSIONS!)"), this), "chkRemoveMP3")),
      cboBitrate(named(new QComboBox(this), "cboBitrate")), cboQuality(named(new QComboBox(this), "cboQuality")),
      optStereo(named(new QRadioButton(QStringLiteral("Stereo"), this), "optStereoMono0")),
      optMono(named(new QRadioButton(QStringLiteral("Mono"), this), "optStereoMono1")),
      context_(context), window_(window), driver_(driver)
{
    setObjectName(QStringLiteral("frmBeforeConvert"));
    setWindowTitle(QStringLiteral("Convert..."));
    buildLayout();
    // The count is taken when the dialog opens, before any rows are filtered.
    lblTitle->setText(QStringLiteral("You are about to convert ") + QString::number(window_.lvwFiles()->count())
        + QStringLiteral(" files..."));
    restoreSettings();
    adjustSize();
    // Centres the dialog on the main window's screen, after adjustSize has fixed its size.
    const QRect screen = window_.screen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
    // The warnings are worked out only when rows exist; otherwise the information label stays
    // empty.
    if (window_.lvwFiles()->count() > 0) {
        findLowBitrates();
        composeInformation();
    }
}

void BeforeConvertDialog::buildLayout()
{
    chkSkipIfVQF->setToolTip(QStringLiteral("Skip encoding to a VQF if if one of the same name already exists"));
    chkIdleProcess->setToolTip(QStringLiteral("Sets the encoder to run at a low priority.  Slows encoding but lessens the effect that encoding has on your computer."));
    chkRemoveMP3->setEnabled(false);
    cboBitrate->setToolTip(QStringLiteral("The bitrate you want to encode your files at."));
    optStereo->setToolTip(QStringLiteral("Stereo - two audio channels"));
    optMono->setToolTip(QStringLiteral("Mono - only one audio channel"));
    optStereo->setChecked(true);
    lblInfo->setWordWrap(true);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setMinimumWidth(460);

    auto* channels = new QButtonGroup(this);
    channels->addButton(optStereo, 0);
    channels->addButton(optMono, 1);
    // idClicked passes 0 for stereo and 1 for mono, the same indices that optStereoMonoClick and
    // restoreSettings use.
    connect(channels, &QButtonGroup::idClicked, this, &BeforeConvertDialog::optStereoMonoClick);

    auto* information = named(new QGroupBox(QStringLiteral("Information:"), this), "Frame1");
    (new QVBoxLayout(information))->addWidget(lblInfo);
    auto* options = named(new QGroupBox(QStringLiteral("Encoding options:"), this), "fraEncode");
    auto* optionsLayout = new QGridLayout(options);
    int row = 0;
    for (QCheckBox* box : {chkSkipIfVQF, chkIdleProcess, chkShowEncoder, chkRemoveMP3})
        optionsLayout->addWidget(box, row++, 0, 1, 7);
    // A list is announced by the value it shows: its label, as its buddy,
    // tells what it chooses.
    auto* bitrate = named(new QLabel(QStringLiteral("Bitrate:"), options), "lblBitRate");
    bitrate->setBuddy(cboBitrate);
    auto* quality = named(new QLabel(QStringLiteral("Quality mode:"), options), "Label2");
    quality->setBuddy(cboQuality);
    optionsLayout->addWidget(bitrate, row, 0);
    optionsLayout->addWidget(cboBitrate, row, 1);
    optionsLayout->addWidget(quality, row, 2);
    optionsLayout->addWidget(cboQuality, row, 3);
    optionsLayout->addWidget(named(new QLabel(QStringLiteral("Channels:"), options), "Label1"), row, 4);
    optionsLayout->addWidget(optStereo, row, 5);
    optionsLayout->addWidget(optMono, row, 6);

    auto* ok = named(new QPushButton(QStringLiteral("C&ontinue"), this), "cmdOK");
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
    connect(ok, &QPushButton::clicked, this, &BeforeConvertDialog::cmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(information);
    layout->addWidget(options);
    layout->addLayout(buttons);
}

void BeforeConvertDialog::restoreSettings()
{
    // The options a run would take now, so that the dialog and a run
    // without it agree on what an unset option means; but for the low
    // priority, which the box offers unticked and a run without the dialog
    // takes as chosen.
    const RunOptions stored = RunOptions::fromSettings(context_);
    cboQuality->addItems({QStringLiteral("High"), QStringLiteral("Normal")});
    // Quality index 0 means High; runOptions and storeSettings read the index back the same way.
    cboQuality->setCurrentIndex(stored.highQuality ? 0 : 1);
    chkSkipIfVQF->setChecked(stored.skipExisting);
    chkIdleProcess->setChecked(context_.settings().stored<Setting::IdleProcess>().value_or(false));
    chkShowEncoder->setChecked(stored.showEncoder);
    const int mode = context_.settings().value<Setting::Mono>() ? 1 : 0;
    (mode == 1 ? optMono : optStereo)->setChecked(true);
    // The bitrate list is still empty at this point, so calling the handler directly fills it for
    // the stored channel mode.
    optStereoMonoClick(mode);
}

void BeforeConvertDialog::optStereoMonoClick(int index)
{
    // Keeps the current list and the user's choice in it, unless the list is empty or starts with
    // the text this mode does not expect: "48 Kbps" for stereo, "96 Kbps" for mono. In that case
    // the list is rebuilt for two channels or one, with the first entry chosen.
    const QString wrongFirst = index == 0 ? QStringLiteral("48 Kbps") : QStringLiteral("96 Kbps");
    if (cboBitrate->count() > 0 && cboBitrate->itemText(0) != wrongFirst)
        return;
    cboBitrate->clear();
    cboBitrate->addItems(bitrateTexts(context_.useEncoder, index == 0 ? 2 : 1));
    cboBitrate->setCurrentIndex(0);
}

void BeforeConvertDialog::findLowBitrates()
{
    const QueueModel& rows = window_.lvwFiles()->rows();
    // Scans at most kMostEntries rows, the same cap that entries uses.
    for (int i = 0; i < rows.rowCount() && i < RunOptions::kMostEntries; ++i) {
        const std::optional<int> bitrate = bitrateOf(rows.row(i));
        // The first row below the lowest MP3 bitrate sets foundBelow128_, and a later row at or
        // below it sets found128OrBelow_. Example: one row exactly at the limit sets only
        // found128OrBelow_; two rows below it set both; one row below and one above set only
        // foundBelow128_.
        if (bitrate && !foundBelow128_ && *bitrate < RunOptions::kLowestMp3Kbps)
            foundBelow128_ = true;
        else if (bitrate && !found128OrBelow_ && *bitrate <= RunOptions::kLowestMp3Kbps)
            found128OrBelow_ = true;
    }
}

QList<BatchEntry> BeforeConvertDialog::entries(const RunOptions& options) const
{
    QList<BatchEntry> entries;
    const QueueModel& rows = window_.lvwFiles()->rows();
    for (int i = 0; i < rows.rowCount() && i < RunOptions::kMostEntries; ++i) {
        const QueueRow& row = rows.row(i);
        entries.append(options.entry(row.path, row.value(QueueRow::Field::Title), row.value(QueueRow::Field::Artist),
            row.value(QueueRow::Field::Copyright), row.value(QueueRow::Field::Comment)));
    }
    return entries;
}

RunOptions BeforeConvertDialog::runOptions() const
{
    // Starts from the stored options, so settings the dialog does not show keep their values; the
    // visible controls then override theirs.
    RunOptions options = RunOptions::fromSettings(context_);
    // The channel count follows the radio button, and the bitrate is read from the text's first
    // two characters, e.g. "64 Kbps" gives 64.
    options.setBitrate(optStereo->isChecked() ? 2 : 1, cboBitrate->currentText().left(2).trimmed().toInt());
    options.highQuality = cboQuality->currentIndex() == 0;
    options.skipExisting = chkSkipIfVQF->isChecked();
    options.idle = chkIdleProcess->isChecked();
    options.showEncoder = chkShowEncoder->isChecked();
    return options;
}

void BeforeConvertDialog::composeInformation()
{
    QString text;
    if (foundBelow128_)
        text += QStringLiteral("You are attempting to convert MP3's that are at a bitrate of LOWER ")
            + QStringLiteral("than 128kbps.  Tolvane will not convert these MP3's to VQFs.  They will all ")
            + QStringLiteral("be removed from your list.");
    if (found128OrBelow_) {
        // A blank line separates the two warnings when both apply.
        if (!text.isEmpty())
            text += QStringLiteral("\r\n\r\n");
        text += QStringLiteral("VQF's made from MP3's of 128kbps or lower can result in a lower quality VQF than what you would get if you encoded ")
            + QStringLiteral("straight from the CD.");
    }
    if (text.isEmpty())
        text = QStringLiteral("No necessary information ...");
    lblInfo->setText(text);
}

QString BeforeConvertDialog::information() const
{
    return lblInfo->text();
}

void BeforeConvertDialog::filterRows()
{
    const QueueModel& rows = window_.lvwFiles()->rows();
    QList<int> removed;
    // Checks every row, not just the first kMostEntries, and collects indices in ascending order.
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QueueRow& row = rows.row(i);
        const std::optional<int> bitrate = bitrateOf(row);
        if (bitrate && *bitrate < RunOptions::kLowestMp3Kbps) {
            context_.messages().addMessage(QStringLiteral("Removing '") + row.path + QStringLiteral("' for less than 128"), true);
            context_.log().writeLog(QStringLiteral("Removing '") + row.path + QStringLiteral("' for a less than 128kbps bitrate"));
            removed.append(i);
        } else if (row.value(QueueRow::Field::Size) == QStringLiteral("0KB")) {
            removed.append(i);
        }
    }
    window_.removeRows(removed);
}

void BeforeConvertDialog::cmdOKClick()
{
    context_.log().writeLog(QStringLiteral("Beginning encoding process"));
    // Filtering comes first, so the logged count and the entries built later cover only the
    // remaining rows.
    filterRows();
    context_.log().writeLog(QStringLiteral("Building files array (") + QString::number(window_.lvwFiles()->count())
        + QStringLiteral(" files)"));
    window_.setListButtonsEnabled(false);
    // Settings are stored before runOptions reads them back through RunOptions::fromSettings.
    storeSettings();
    const RunOptions options = runOptions();
    hide();
    // The modal loop is ended before the driver starts the run.
    accept();
    driver_.start(options, entries(options));
}

void BeforeConvertDialog::storeSettings()
{
    UserSettings& settings = context_.settings();
    settings.set<Setting::SkipExisting>(chkSkipIfVQF->isChecked());
    settings.set<Setting::IdleProcess>(chkIdleProcess->isChecked());
    settings.set<Setting::ShowEncoder>(chkShowEncoder->isChecked());
    settings.set<Setting::QualityMode>(cboQuality->currentIndex());
    // Mono is stored as the negation of the stereo button.
    settings.set<Setting::Mono>(!optStereo->isChecked());
}

void BeforeConvertDialog::openFor(AppContext& context, MainWindow& window, BatchDriver& driver)
{
    if (window.lvwFiles()->count() == 0)
        return;
    BeforeConvertDialog dialog(context, window, driver);
    window.desktop().dialogs.exec(dialog);
    // This runs after Cancel too, so the chosen options are kept whichever button closed the
    // dialog.
    dialog.storeSettings();
}
