#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

// The "VQF Tag editor:" frame beside the web panel.
class TagEditor : public QGroupBox {
    Q_OBJECT
public:
    explicit TagEditor(QWidget* parent);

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
};
