/*
 * Builds the tag editor frame and keeps its four fields in step with the selected rows of the
 * queue list. showTagsOfSelection fills each field from the selection, putting "(multiple)" where
 * rows disagree, and typing marks a field edited and enables the buttons. apply writes only the
 * edited fields into the model and reloads, and restore just reloads. Each field's state and
 * placeholder mark live as dynamic properties on its line edit, and the state also sets the text
 * colour. Whether the encoder writes every tag decides both which fields show and which fields
 * apply may change.
 */
#include "queue/TagEditor.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "platform/Named.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const QString kMultiple = QStringLiteral("(multiple)");
// These are dynamic property names on each line edit: the field's state as an int, and whether a
// click cleared a "(multiple)" placeholder.
const char* const kStateProperty = "tagState";
const char* const kMarkProperty = "tagMark";

QColor colourOf(TagEditor::FieldState state)
{
    switch (state) {
    case TagEditor::FieldState::Multiple:
        return QColor(128, 128, 128);
    case TagEditor::FieldState::Edited:
        return QColor(0, 120, 0);
    case TagEditor::FieldState::Loaded:
        break;
    }
    return QColor(0, 0, 0);
}
}

TagEditor::TagEditor(AppContext& context, QueueList& list, QWidget* parent)
    : QGroupBox(QStringLiteral("VQF Tag editor:"), parent),
      txtTitle(named(new QLineEdit(this), "txtTitle")),
      txtArtist(named(new QLineEdit(this), "txtArtist")),
      txtCopyright(named(new QLineEdit(this), "txtCopyright")),
      txtComment(named(new QLineEdit(this), "txtComment")),
      lblTitle(named(new QLabel(QStringLiteral("Title:"), this), "lblTitle")),
      lblArtist(named(new QLabel(QStringLiteral("Artist:"), this), "lblArtist")),
      lblCopyright(named(new QLabel(QStringLiteral("Copyright:"), this), "lblCopyright")),
      lblComment(named(new QLabel(QStringLiteral("Comment:"), this), "lblComment")),
      cmdApplyTag(named(new QPushButton(QStringLiteral("A&pply Tag(s)"), this), "cmdApplyTag")),
      cmdRestoreTag(named(new QPushButton(QStringLiteral("Re&store Tag(s)"), this), "cmdRestoreTag")),
      lblWhere(named(new QLabel(QStringLiteral("Where are artist/copyright labels?"), this), "lblWhere")),
      context_(context), list_(list),
      fields_({{txtTitle, QueueRow::Field::Title, true}, {txtArtist, QueueRow::Field::Artist, false},
          {txtCopyright, QueueRow::Field::Copyright, false}, {txtComment, QueueRow::Field::Comment, true}})
{
    setObjectName(QStringLiteral("fraTagEditor"));
    auto* grid = new QGridLayout(this);
    const QList<QLabel*> labels = {lblTitle, lblArtist, lblCopyright, lblComment};
    // The labels list must keep the order of fields_, since index i pairs a label with its field
    // and its grid row.
    for (int i = 0; i < fields_.size(); ++i) {
        QLineEdit* edit = fields_[i].edit;
        labels[i]->setBuddy(edit);
        grid->addWidget(labels[i], i, 0);
        grid->addWidget(edit, i, 1, 1, 2);
        edit->installEventFilter(this);
        // Sets the initial black colour. A field without the property would still read as Loaded,
        // since 0 converts to the first enumerator.
        setState(edit, FieldState::Loaded);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { onChange(edit); });
        // Enter applies, as the button's Alt+P does.
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (cmdApplyTag->isEnabled())
                apply();
        });
    }
    grid->addWidget(cmdApplyTag, 4, 1);
    grid->addWidget(cmdRestoreTag, 4, 2);
    grid->addWidget(lblWhere, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    // Both buttons start disabled; only an edit made while rows are listed enables them.
    cmdApplyTag->setEnabled(false);
    cmdRestoreTag->setEnabled(false);
    connect(cmdApplyTag, &QPushButton::clicked, this, &TagEditor::apply);
    connect(cmdRestoreTag, &QPushButton::clicked, this, &TagEditor::restore);

    lblWhere->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblWhere->setCursor(Qt::PointingHandCursor);
    lblWhere->installEventFilter(this);
    lblWhere->hide();
    lblWhere->setEnabled(false);
}

TagEditor::FieldState TagEditor::state(const QLineEdit* field) const
{
    return static_cast<FieldState>(field->property(kStateProperty).toInt());
}

bool TagEditor::multipleMark(const QLineEdit* field) const
{
    return field->property(kMarkProperty).toBool();
}

void TagEditor::setState(QLineEdit* field, FieldState state)
{
    field->setProperty(kStateProperty, static_cast<int>(state));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colourOf(state));
    field->setPalette(palette);
}

void TagEditor::onChange(QLineEdit* field)
{
    setState(field, FieldState::Edited);
    // Tags go to listed files; with none there is nothing to apply or restore.
    const bool filesListed = list_.count() > 0;
    cmdApplyTag->setEnabled(filesListed);
    cmdRestoreTag->setEnabled(filesListed);
}

void TagEditor::onClick(QLineEdit* field)
{
    // Only a field showing the placeholder reacts to a click. The click clears it so the user can
    // type, and the mark records that it was cleared.
    if (field->text() != kMultiple)
        return;
    field->setText(QString());
    // setText fires textChanged, which marks the field edited, so resetting to Loaded afterwards
    // keeps the emptied field from counting as an edit.
    setState(field, FieldState::Loaded);
    field->setProperty(kMarkProperty, true);
}

void TagEditor::onLeave(QLineEdit* field)
{
    // Puts the placeholder back when the user leaves a cleared field without typing; a field
    // edited since then keeps its text.
    if (!multipleMark(field) || state(field) == FieldState::Edited)
        return;
    field->setText(kMultiple);
    field->setProperty(kMarkProperty, false);
    setState(field, FieldState::Multiple);
}

// A context menu or a switch to another window hands the focus back to the
// same field afterwards; the user has not left it.
bool TagEditor::leavesTheField(const QFocusEvent* event)
{
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

bool TagEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the enabled link is consumed. Field events are only observed and then passed on,
    // so the line edit still handles them.
    if (watched == lblWhere && event->type() == QEvent::MouseButtonRelease && lblWhere->isEnabled()) {
        emit whereLabelsClicked();
        return true;
    }
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::MouseButtonPress)
        onClick(field);
    else if (field && event->type() == QEvent::FocusOut && leavesTheField(static_cast<QFocusEvent*>(event)))
        onLeave(field);
    return QGroupBox::eventFilter(watched, event);
}

// A tag the chosen encoder does not write stays in the rows, out of reach.
bool TagEditor::edits(const Field& field) const
{
    return field.nttWrites || EncoderChoice::writesEveryTag(context_.useEncoder);
}

void TagEditor::showTagsOfSelection()
{
    const QueueModel& rows = list_.rows();
    const QList<int> selected = list_.selectedPositions();
    QStringList values(fields_.size());
    QList<bool> differs(fields_.size(), false);
    // From the second row on, each value is compared with the previous row's. Example: titles "A",
    // "A", "B" mark the title as differing. With no selection every field ends empty and Loaded.
    for (qsizetype n = 0; n < selected.size(); ++n) {
        const QueueRow& row = rows.row(selected[n]);
        for (int i = 0; i < fields_.size(); ++i) {
            // A tag the encoder cannot write reads as empty here, so it never shows "(multiple)".
            const QString value = edits(fields_[i]) ? row.value(fields_[i].tag) : QString();
            if (n > 0 && value != values[i])
                differs[i] = true;
            values[i] = value;
        }
    }
    for (int i = 0; i < fields_.size(); ++i) {
        QLineEdit* edit = fields_[i].edit;
        // setText triggers onChange, which marks the field edited and may enable the buttons. The
        // state set here and the button reset below undo that, so they must follow it.
        edit->setText(differs[i] ? kMultiple : values[i]);
        setState(edit, differs[i] ? FieldState::Multiple : FieldState::Loaded);
    }
    cmdApplyTag->setEnabled(false);
    cmdRestoreTag->setEnabled(false);
}

void TagEditor::apply()
{
    // The edited flags are read first, so only fields the user changed are written, and a
    // "(multiple)" field left alone keeps each row's own value.
    QList<bool> edited;
    for (const Field& field : fields_)
        edited.append(state(field.edit) == FieldState::Edited);
    QueueModel& rows = list_.rows();
    for (int row : list_.selectedPositions()) {
        for (int i = 0; i < fields_.size(); ++i) {
            if (edited[i] && edits(fields_[i]))
                rows.setValue(row, fields_[i].tag, fields_[i].edit->text());
        }
    }
    // Reloading turns the written fields back to Loaded and disables both buttons.
    showTagsOfSelection();
}

void TagEditor::restore()
{
    showTagsOfSelection();
}

void TagEditor::layOutFor(EncoderKind encoder)
{
    const bool everyTag = EncoderChoice::writesEveryTag(encoder);
    lblWhere->setVisible(!everyTag);
    lblWhere->setEnabled(!everyTag);
    for (QWidget* widget : {static_cast<QWidget*>(txtArtist), static_cast<QWidget*>(txtCopyright),
             static_cast<QWidget*>(lblArtist), static_cast<QWidget*>(lblCopyright)})
        widget->setVisible(everyTag);
}
