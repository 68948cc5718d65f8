#include "queue/TagEditor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
}

TagEditor::TagEditor(QWidget* parent)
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
      lblWhere(named(new QLabel(QStringLiteral("Where are artist/copyright labels?"), this), "lblWhere"))
{
    setObjectName(QStringLiteral("fraTagEditor"));
    auto* grid = new QGridLayout(this);
    const QList<QPair<QLabel*, QLineEdit*>> rows = {
        {lblTitle, txtTitle}, {lblArtist, txtArtist}, {lblCopyright, txtCopyright}, {lblComment, txtComment}};
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].first->setBuddy(rows[i].second);
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1, 1, 2);
    }
    grid->addWidget(cmdApplyTag, 4, 1);
    grid->addWidget(cmdRestoreTag, 4, 2);
    grid->addWidget(lblWhere, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    cmdApplyTag->setEnabled(false);
    cmdRestoreTag->setEnabled(false);
    lblWhere->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblWhere->setCursor(Qt::PointingHandCursor);
    lblWhere->hide();
    lblWhere->setEnabled(false);
}
