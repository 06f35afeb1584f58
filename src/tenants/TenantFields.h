#pragma once

#include <QList>
#include <QString>

class QWidget;

// The eighteen entry boxes that the Add Tenant screen and the tenant browser share.
namespace sk::tenants {

struct BoxField {
    QWidget* box;
    QString field;
};

// In tab order, the order in which a screen empties them.
QList<QWidget*> tenantBoxesInTabOrder(const QWidget* form);
// With the field behind each, in the fixed order in which a tenant's fields are written
// and shown.
QList<BoxField> tenantBoxesInFieldOrder(const QWidget* form);

// Text of a one-line or multi-line entry box.
QString boxText(const QWidget* box);
// Puts a stored text into a box whole, even one longer than the operator may type.
void setBoxText(QWidget* box, const QString& text);

} // namespace sk::tenants
