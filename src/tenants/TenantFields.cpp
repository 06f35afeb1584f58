#include "tenants/TenantFields.h"

#include "data/Fields.h"
#include "data/InputHelpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace sk::tenants {

namespace {
const char* const kTabOrder[] = {
    "txtTenantSuiteNumber",
    "txtTenantFirstName",
    "txtTenantLastName",
    "txtTenantOtherFirstName",
    "txtTenantOtherLastName",
    "txtTenantPhoneNumber",
    "txtTenantSecurityCode",
    "txtTenantPrimaryParkStallNo",
    "txtTenantPrimaryParkVehPlateNo",
    "txtTenantPrimaryParkStallVehColor",
    "txtTenantPrimaryParkVehMake",
    "txtTenantPrimaryParkVehYear",
    "txtTenantAltParkStallNo",
    "txtTenantAltParkVehPlateNo",
    "txtTenantAltParkVehColor",
    "txtTenantAltParkVehMake",
    "txtTenantAltParkVehYear",
    "txtTenantComments",
};

QWidget* box(const QWidget* form, const QString& name)
{
    auto* found = form->findChild<QWidget*>(name);
    Q_ASSERT_X(found, "tenant form", qPrintable(name));
    return found;
}
} // namespace

QList<QWidget*> tenantBoxesInTabOrder(const QWidget* form)
{
    QList<QWidget*> boxes;
    for (const char* name : kTabOrder)
        boxes.append(box(form, QString::fromLatin1(name)));
    return boxes;
}

QList<BoxField> tenantBoxesInFieldOrder(const QWidget* form)
{
    QList<BoxField> boxes;
    for (const auto& [name, field] : fields::tenantBoxFields())
        boxes.append({box(form, name), field});
    return boxes;
}

QString boxText(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(box))
        return text->toPlainText();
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
