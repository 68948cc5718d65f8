#pragma once

#include "platform/EncoderKind.h"
#include "queue/QueueRow.h"

#include <QGroupBox>

class AppContext;
class QFocusEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QueueList;

// The "VQF Tag editor:" frame: shows the tags of the selected rows, marks
// what the user edits, and writes only the edited fields back on Apply.
// A field's colour carries its state: black a single value, grey the
// "(multiple)" placeholder, green edited.
class TagEditor : public QGroupBox {
    Q_OBJECT
public:
    enum class FieldState { Loaded, Multiple, Edited };

    TagEditor(AppContext& context, QueueList& list, QWidget* parent);

    void showTagsOfSelection();
    void apply();
    void restore();
    // Shows the fields the encoder can write: title and comment only for
    // the NTT encoder.
    void layOutFor(EncoderKind encoder);

    FieldState state(const QLineEdit* field) const;
    bool multipleMark(const QLineEdit* field) const;

    QLineEdit* txtTitle;
    QLineEdit* txtArtist;
    QLineEdit* txtCopyright;
    QLineEdit* txtComment;
    QLabel* lblTitle;
    QLabel* lblArtist;
    QLabel* lblCopyright;
    QLabel* lblComment;
    QPushButton* cmdApplyTag;
    QPushButton* cmdRestoreTag;
    QLabel* lblWhere;

signals:
    void whereLabelsClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        QLineEdit* edit;
        QueueRow::Field tag;
        bool nttWrites;
    };

    void setState(QLineEdit* field, FieldState state);
    void onChange(QLineEdit* field);
    void onClick(QLineEdit* field);
    void onLeave(QLineEdit* field);
    bool edits(const Field& field) const;
    static bool leavesTheField(const QFocusEvent* event);

    AppContext& context_;
    QueueList& list_;
    QList<Field> fields_;
};
