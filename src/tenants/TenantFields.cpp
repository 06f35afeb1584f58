/*
 * Pairs the tenant screens' entry boxes with their fields and moves text between those boxes and a
 * recordset. tenantBoxesInFieldOrder finds each box by name, in the order forms::tenantBoxFields
 * lists them. The other functions walk that list to set length limits, write fields and clear
 * boxes. boxText and setBoxText handle one-line and multi-line boxes and pass over any other
 * widget type.
 */
#include "tenants/TenantFields.h"

#include "data/EntryRules.h"
#include "data/Fields.h"
#include "forms/BoxFields.h"
#include "forms/WidgetHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace sk::tenants {

namespace {
QWidget* box(const QWidget* form, const QString& name)
{
    auto* found = form->findChild<QWidget*>(name);
    // A name with no matching child stops a debug build here; otherwise the null pointer goes into
    // the list.
    Q_ASSERT_X(found, "tenant form", qPrintable(name));
    return found;
}
} // namespace

QList<BoxField> tenantBoxesInFieldOrder(const QWidget* form)
{
    QList<BoxField> boxes;
    for (const auto& [name, field] : forms::tenantBoxFields())
        boxes.append({box(form, name), field});
    return boxes;
}

void limitTenantBoxes(const QList<BoxField>& boxes)
{
    for (const auto& [box, field] : boxes) {
        const tenantrules::FieldRule* rule = tenantrules::rule(field);
        // Only one-line boxes whose rule sets a positive maxLength are limited; multi-line boxes
        // and unruled fields stay unlimited.
        if (auto* line = qobject_cast<QLineEdit*>(box); line && rule && rule->maxLength > 0)
            line->setMaxLength(rule->maxLength);
    }
}

bool validateTenant(QLineEdit* suiteBox, QLineEdit* lastNameBox)
{
    const QStringList missing = tenantrules::missingRequired([&](const QString& field) {
        // The lookup answers the suite-number field with the suite box and any other field with
        // the last-name box.
        return field == fields::TenantSuiteNo ? suiteBox->text() : lastNameBox->text();
    });
    if (missing.isEmpty())
        return true;
    // Only the first missing field is reported; the operator meets the second one on the next try.
    const bool suite = missing.first() == fields::TenantSuiteNo;
    (suite ? suiteBox : lastNameBox)->setFocus();
    MessageBox::show(suite ? QStringLiteral("You must enter the Tenant Suite Number")
                           : QStringLiteral("You must enter the Tenants Last Name"),
                     MessageBox::Icon::Information);
    return false;
}

void writeTenantFields(const QList<BoxField>& boxes, Recordset& rs)
{
    // Every box is written, an empty one as empty text.
    for (const auto& [box, field] : boxes)
        rs.setValue(field, boxText(box));
}

void clearTenantBoxes(const QList<BoxField>& boxes)
{
    for (const BoxField& entry : boxes)
        setBoxText(entry.box, QString());
}

QString boxText(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(box))
        return text->toPlainText();
    // Any other widget type reads as empty text.
    return QString();
}

void setBoxText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        sk::setBoxText(line, text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setPlainText(text);
}

} // namespace sk::tenants
