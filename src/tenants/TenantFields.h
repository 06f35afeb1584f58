#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace sk {
class Recordset;
}

// The eighteen entry boxes that the Add Tenant screen and the tenant browser share.
namespace sk::tenants {

struct BoxField {
    QWidget* box;
    QString field;
};

// With the field behind each, in the fixed order in which a tenant's fields are written
// and shown. A screen looks them up once; they live as long as it does.
QList<BoxField> tenantBoxesInFieldOrder(const QWidget* form);
// Each one-line box takes as many characters as the tenant rules let its field have.
void limitTenantBoxes(const QList<BoxField>& boxes);

// A tenant needs a suite number and a last name: says which is missing first and puts the
// focus in its box. False when one is missing.
bool validateTenant(QLineEdit* suiteBox, QLineEdit* lastNameBox);
// Every box's text into its field of the record being edited or added.
void writeTenantFields(const QList<BoxField>& boxes, Recordset& rs);
// Every box emptied.
void clearTenantBoxes(const QList<BoxField>& boxes);

// Text of a one-line or multi-line entry box.
QString boxText(const QWidget* box);
// Puts a stored text into a box whole, even one longer than the operator may type.
void setBoxText(QWidget* box, const QString& text);

} // namespace sk::tenants
