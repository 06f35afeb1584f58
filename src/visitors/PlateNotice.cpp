/*
 * Makes a label a red, plain-text notice and fills it with the lines db::plateNotice returns for a
 * plate and date. A read error becomes the notice's only line.
 */
#include "visitors/PlateNotice.h"

#include "platform/DbError.h"

#include <QLabel>

namespace sk::visitors {

void makeNoticeLabel(QLabel* label)
{
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(red);
    // Plain text, so a plate or an error description is never read as markup.
    label->setTextFormat(Qt::PlainText);
    clearPlateNotice(label);
}

void showPlateNotice(QLabel* label, const QString& plate, const QDate& asOf, db::NoticeFor kind)
{
    QStringList lines;
    try {
        lines = db::plateNotice(plate, asOf, kind);
    } catch (const DbError& error) {
        lines = {
            QStringLiteral("The visitor limits could not be checked: %1").arg(error.description)};
    }
    label->setText(lines.join(QLatin1Char('\n')));
    // With no lines the label is hidden, the same state that clearPlateNotice leaves.
    label->setVisible(!lines.isEmpty());
}

void clearPlateNotice(QLabel* label)
{
    label->clear();
    label->hide();
}

} // namespace sk::visitors
