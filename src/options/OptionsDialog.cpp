/*
 * Builds the options window from two framed groups and a button row, then fills it from the stored
 * settings in load before it is shown modally. The radio buttons sit in two QButtonGroups whose
 * ids are the EncoderKind and TempFolderPlace values. Choosing a button from code or by click runs
 * the same handler, which may open a chooser while its path is still empty. Every edit turns Apply
 * on; apply writes the settings, hands the encoder to the host and refreshes the context's
 * temporary folder, and OK applies before closing.
 */
#include "options/OptionsDialog.h"

#include "options/OptionsHost.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "engine/OwnEncoder.h"
#include "engine/RunOptions.h"
#include "engine/TempFolder.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Named.h"
#include "platform/SharedFileDialog.h"
#include "platform/Opener.h"
#include "queue/DirectoryScan.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Room the dialog and its frame take at either side of a frame's contents.
constexpr int kFrameMargin = 40;
// Wine finds the encoder whatever the letter case of its name; the dialog
// lists the spellings the installer and users are known to leave.

template <typename Choice>
QRadioButton* addOption(QButtonGroup* group, Choice choice, const QString& caption, const char* name, QWidget* parent)
{
    // The button's id in the group is the enum's number, which is how the handlers, button()
    // lookups and checkedId() map a button back to its choice.
    auto* option = named(new QRadioButton(caption, parent), name);
    group->addButton(option, int(choice));
    return option;
}
}

// The line edits, spin box, labels and Apply button are made with the dialog as parent so the
// build methods can reach them; each build method then reparents its own into its frame.
OptionsDialog::OptionsDialog(OptionsHost& owner)
    : QDialog(owner.dialogOwner()), owner_(owner), context_(owner.context()), optEncoder_(new QButtonGroup(this)),
      lblNttPath_(named(new QLabel(this), "lblNttPath")), lblOwnEncoder_(named(new QLabel(this), "lblOwnEncoder")),
      txtSVQLocation_(named(new QLineEdit(this), "txtSVQLocation")),
      txtConcurrentFiles_(named(new QSpinBox(this), "txtConcurrentFiles")), optTempDirLoc_(new QButtonGroup(this)),
      txtTempSpecLoc_(named(new QLineEdit(this), "txtTempSpecLoc")),
      lblMail_(named(new QLabel(Product::kSupportEmail, this), "lblMail")),
      cmdApply_(named(new QPushButton(QStringLiteral("&Apply"), this), "cmdApply"))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildEncodingFrame());
    layout->addWidget(buildProgramFrame());
    layout->addLayout(buildButtonRow());
    // The label heights in showNttEncoder and showOwnEncoder are worked out from this width, so it
    // must be set before load runs.
    setMinimumWidth(460);

    // QButtonGroup::idClicked comes from clicks alone, not from setChecked, which is why
    // selectEncoder and selectTempDirLoc call these handlers themselves.
    connect(optEncoder_, &QButtonGroup::idClicked, this, &OptionsDialog::encoderClicked);
    connect(optTempDirLoc_, &QButtonGroup::idClicked, this, &OptionsDialog::tempDirLocClicked);
    // Typing into either path or changing the count counts as an unapplied change, including the
    // setText and setValue calls made by load and the browse methods.
    connect(txtTempSpecLoc_, &QLineEdit::textChanged, this, &OptionsDialog::enableApply);
    connect(txtSVQLocation_, &QLineEdit::textChanged, this, &OptionsDialog::enableApply);
    connect(txtConcurrentFiles_, &QSpinBox::valueChanged, this, &OptionsDialog::enableApply);
}

QGroupBox* OptionsDialog::buildEncodingFrame()
{
    auto* frame = named(new QGroupBox(QStringLiteral("Encoding options:"), this), "frmEncoding");
    auto* browse = named(new QPushButton(QStringLiteral("Browse"), frame), "cmdBrowseSVQ");
    browse->setAccessibleName(QStringLiteral("Browse for the Yamaha encoder"));
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseSvq);
    txtSVQLocation_->setParent(frame);

    auto* rows = new QVBoxLayout(frame);
    auto* grid = new QGridLayout;
    rows->addLayout(grid);
    // Rows 0 to 5 of a three-column grid: each radio button and each status label spans all three
    // columns, while row 3 holds the path label, the path box and its Browse button.
    grid->addWidget(
        addOption(optEncoder_, EncoderKind::Ntt, QStringLiteral("Use built-in NTT encoder"), "optEncoder0", frame), 0, 0,
        1, 3);
    lblNttPath_->setParent(frame);
    lblNttPath_->setWordWrap(true);
    lblNttPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblNttPath_, 1, 0, 1, 3);
    grid->addWidget(addOption(optEncoder_, EncoderKind::SoundVq, QStringLiteral("Use external Yamaha encoder"),
                        "optEncoder1", frame), 2, 0, 1, 3);
    auto* path = named(new QLabel(QStringLiteral("Path:"), frame), "Label3");
    path->setBuddy(txtSVQLocation_);
    // "Path:" alone says nothing to someone who does not see the row.
    txtSVQLocation_->setAccessibleName(QStringLiteral("Path of the Yamaha encoder"));
    grid->addWidget(path, 3, 0);
    grid->addWidget(txtSVQLocation_, 3, 1);
    grid->addWidget(browse, 3, 2);
    grid->addWidget(addOption(optEncoder_, EncoderKind::Own, QStringLiteral("Use Tolvane's own TwinVQ encoder"),
                        "optEncoder2", frame), 4, 0, 1, 3);
    lblOwnEncoder_->setParent(frame);
    lblOwnEncoder_->setWordWrap(true);
    lblOwnEncoder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(lblOwnEncoder_, 5, 0, 1, 3);
    // Beside the encoder choice: how many files its encoder converts at once.
    txtConcurrentFiles_->setParent(frame);
    // The value apply stores is therefore always between 1 and RunOptions::kMostFiles.
    txtConcurrentFiles_->setRange(1, RunOptions::kMostFiles);
    auto* atOnce = new QHBoxLayout;
    auto* upTo = new QLabel(QStringLiteral("Convert up to"), frame);
    upTo->setBuddy(txtConcurrentFiles_);
    txtConcurrentFiles_->setAccessibleName(QStringLiteral("Files converted at once"));
    atOnce->addWidget(upTo);
    atOnce->addWidget(txtConcurrentFiles_);
    atOnce->addWidget(new QLabel(QStringLiteral("files at once"), frame));
    atOnce->addStretch();
    rows->addLayout(atOnce);
    return frame;
}

QGroupBox* OptionsDialog::buildProgramFrame()
{
    auto* frame = named(new QGroupBox(QStringLiteral("Program Options:"), this), "fraProgOptions");
    auto* browse = named(new QPushButton(QStringLiteral("Browse"), frame), "cmdBrowseSpecLoc");
    browse->setAccessibleName(QStringLiteral("Browse for the temporary folder"));
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseTempFolder);
    txtTempSpecLoc_->setParent(frame);
    txtTempSpecLoc_->setAccessibleName(QStringLiteral("Specified location for temporary files"));
    lblMail_->setParent(frame);
    lblMail_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblMail_->setCursor(Qt::PointingHandCursor);
    lblMail_->installEventFilter(this);

    auto* grid = new QGridLayout(frame);
    grid->addWidget(named(new QLabel(QStringLiteral("Temp file location:"), frame), "Label1"), 0, 0, 1, 3);
    grid->addWidget(addOption(optTempDirLoc_, TempFolderPlace::BesideSource, QStringLiteral("Same directory as MP3 file"),
                        "optTempDirLoc0", frame), 1, 0, 1, 3);
    grid->addWidget(addOption(optTempDirLoc_, TempFolderPlace::System, QStringLiteral("System temp. dir"),
                        "optTempDirLoc1", frame), 2, 0, 1, 3);
    grid->addWidget(addOption(optTempDirLoc_, TempFolderPlace::Chosen, QStringLiteral("Specified location:"),
                        "optTempDirLoc2", frame), 3, 0);
    grid->addWidget(txtTempSpecLoc_, 3, 1);
    grid->addWidget(browse, 3, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Any ideas for more options/features???  Let us know:"), frame), "Label2"), 4, 0, 1, 3);
    grid->addWidget(lblMail_, 5, 0, 1, 3);
    // Column 1 takes the spare width, so the folder box widens with the dialog while the radio
    // button and Browse keep their size.
    grid->setColumnStretch(1, 1);
    return frame;
}

QLayout* OptionsDialog::buildButtonRow()
{
    auto* ok = named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    auto* cancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
    ok->setDefault(true);
    // apply runs first so the settings are stored and the host updated before exec returns; Cancel
    // stores nothing, though changes already made with Apply remain.
    connect(ok, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdApply_, &QPushButton::clicked, this, &OptionsDialog::apply);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(cmdApply_);
    return row;
}

void OptionsDialog::showOptions(OptionsHost& owner)
{
    // The dialog lives on the stack for one showing; load runs after construction so the handlers
    // it fires see finished widgets and the minimum width.
    OptionsDialog dialog(owner);
    dialog.load();
    owner.desktop().dialogs.exec(dialog);
}

// The selections go through their handlers, so an empty folder or path
// opens its chooser while the dialog opens.
void OptionsDialog::load()
{
    // The own-encoder button is enabled or disabled here, before selectEncoder may check it.
    showNttEncoder();
    showOwnEncoder();
    const UserSettings& settings = context_.settings();
    // Each path is set before its radio button is selected, so the handler finds it and opens a
    // chooser only when the stored value is really empty.
    txtTempSpecLoc_->setText(settings.value<Setting::ChosenTempFolder>());
    selectTempDirLoc(settings.value<Setting::TempFolderChoice>());
    cmdApply_->setEnabled(false);
    txtSVQLocation_->setText(settings.value<Setting::SvqPath>());
    txtConcurrentFiles_->setValue(RunOptions::concurrentFilesSetting(settings));
    selectEncoder(context_.useEncoder);
    // The handlers and the setText and setValue calls above have all turned Apply on; loading is
    // not a change, so it goes off again.
    cmdApply_->setEnabled(false);
}

// The NTT encoder may lie in either of two folders: the user sees which
// file is used, or where to put one.
void OptionsDialog::showNttEncoder()
{
    const Paths& paths = context_.paths();
    const QString encoder = paths.nttEncoderPath();
    // Only an existing regular file counts as found; otherwise the label lists every folder from
    // nttEncoderPlaces, joined by " or ".
    if (QFileInfo(encoder).isFile()) {
        lblNttPath_->setText(QStringLiteral("Uses ") + QDir::toNativeSeparators(encoder));
    } else {
        QStringList places;
        for (const QString& folder : paths.nttEncoderPlaces())
            places.append(QDir::toNativeSeparators(folder));
        lblNttPath_->setText(QStringLiteral("VQenc.exe not found: put it into ") + places.join(QStringLiteral(" or ")));
    }
    // A long path wraps: the label keeps the height its lines take at the
    // narrowest width the dialog allows.
    lblNttPath_->setMinimumHeight(lblNttPath_->heightForWidth(minimumWidth() - 2 * kFrameMargin));
}

// Without its program or whole tables the choice cannot be made; the user
// sees why.
void OptionsDialog::showOwnEncoder()
{
    // An empty problem text means the encoder can run; any other text disables its radio button
    // and is shown after "Not available: ".
    const QString problem = OwnEncoder::problem(context_.paths());
    optEncoder_->button(int(EncoderKind::Own))->setEnabled(problem.isEmpty());
    lblOwnEncoder_->setText(problem.isEmpty() ? QStringLiteral("Comes with Tolvane; writes all four tags")
                                              : QStringLiteral("Not available: ") + problem);
    // As with the NTT label: at the 460-pixel minimum width the text is wrapped at 460 - 2 × 40 =
    // 380 pixels.
    lblOwnEncoder_->setMinimumHeight(lblOwnEncoder_->heightForWidth(minimumWidth() - 2 * kFrameMargin));
}

void OptionsDialog::selectEncoder(EncoderKind encoder)
{
    optEncoder_->button(int(encoder))->setChecked(true);
    encoderClicked(int(encoder));
}

void OptionsDialog::selectTempDirLoc(TempFolderPlace place)
{
    optTempDirLoc_->button(int(place))->setChecked(true);
    tempDirLocClicked(int(place));
}

void OptionsDialog::encoderClicked(int id)
{
    enableApply();
    // A SoundVQ choice with no path opens the file chooser at once; on cancel the radio stays
    // checked with an empty path, which apply later turns back to NTT.
    if (id == int(EncoderKind::SoundVq) && txtSVQLocation_->text().isEmpty())
        browseSvq();
}

void OptionsDialog::tempDirLocClicked(int id)
{
    // The same for the chosen folder: an empty box opens the folder browser, and a cancel leaves
    // Chosen checked with an empty folder.
    if (id == int(TempFolderPlace::Chosen) && txtTempSpecLoc_->text().isEmpty())
        browseTempFolder();
    enableApply();
}

// The shared dialog keeps the name it ends with, the preset one after a
// cancel, so the next add-files dialog starts from there.
void OptionsDialog::browseSvq()
{
    SharedFileDialog& fileDialog = owner_.fileDialog();
    // The chooser starts at the encoder's default location each time, not at the path in the box.
    fileDialog.setFileName(context_.paths().svqDefaultLocation());
    if (!fileDialog.showOpen(this, Product::kSvqFileFilter, false))
        return;
    txtSVQLocation_->setText(fileDialog.fileName());
    // Picking a file also checks the SoundVQ button; the handler this runs finds the path filled
    // in, so it does not open the chooser again.
    selectEncoder(EncoderKind::SoundVq);
}

void OptionsDialog::browseTempFolder()
{
    const QString chosen =
        owner_.directoryScan().browseForDirectory(QStringLiteral("Browse to temp dir"), txtTempSpecLoc_->text(), false);
    // An empty result is a cancel: the box and the selection stay as they were.
    if (chosen.isEmpty())
        return;
    txtTempSpecLoc_->setText(chosen);
    selectTempDirLoc(TempFolderPlace::Chosen);
}

void OptionsDialog::apply()
{
    // checkedId() is -1 when no button in the group is checked; qMax turns that into the enum
    // value 0 instead of an invalid place.
    const auto tempDirLoc = TempFolderPlace(qMax(optTempDirLoc_->checkedId(), 0));
    // The SoundVQ choice needs an existing file at the path; otherwise the user is told and the
    // NTT button is checked, so the encoder read below is NTT, while the path is still stored as
    // typed.
    if (soundVqSelected() && !QFileInfo(txtSVQLocation_->text()).isFile()) {
        owner_.desktop().dialogs.message(this, Product::kName,
            QStringLiteral("Encoder not found at the specified location ..... defaulting to NTT encoder."),
            Dialogs::Icon::None);
        selectEncoder(EncoderKind::Ntt);
    }
    UserSettings& settings = context_.settings();
    settings.set<Setting::ChosenTempFolder>(txtTempSpecLoc_->text());
    settings.set<Setting::TempFolderChoice>(tempDirLoc);
    settings.set<Setting::SvqPath>(txtSVQLocation_->text());
    settings.set<Setting::ConcurrentFiles>(txtConcurrentFiles_->value());
    context_.svqPath = txtSVQLocation_->text();
    // Read after the fallback above, so a missing SoundVQ encoder is never passed on; the host
    // stores the choice.
    owner_.applyEncoderLayout(EncoderKind(qMax(optEncoder_->checkedId(), 0)));
    // Turned off after selectEncoder, whose handler turned Apply on again.
    cmdApply_->setEnabled(false);
    // Computed from the settings just stored, so it must come after the set calls.
    context_.tempFolder = TempFolder::chosenTempFolder(settings);
}

void OptionsDialog::enableApply()
{
    cmdApply_->setEnabled(true);
}

bool OptionsDialog::soundVqSelected() const
{
    return optEncoder_->checkedId() == int(EncoderKind::SoundVq);
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The support address is a plain label; a mouse release on it opens a mailto address and is
    // consumed, while every other event goes on to QDialog.
    if (watched == lblMail_ && event->type() == QEvent::MouseButtonRelease) {
        owner_.desktop().opener.open(QUrl(QStringLiteral("mailto:") + Product::kSupportEmail));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
