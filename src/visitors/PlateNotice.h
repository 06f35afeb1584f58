#pragma once

#include "data/VisitorRules.h"

class QLabel;

// The visitor screens' notice about a plate: the building's limits it is over and, while a
// visit is being logged, the tenants' vehicles it belongs to.
namespace sk::visitors {

// Red, as a warning the operator should not miss; hidden until it has something to say.
void makeNoticeLabel(QLabel* label);
// The notice for the plate as of the date. A data file that cannot be read is said in the
// notice itself: the operator goes on working, but is not told the plate is within limits.
void showPlateNotice(QLabel* label, const QString& plate, const QDate& asOf, db::NoticeFor kind);
void clearPlateNotice(QLabel* label);

} // namespace sk::visitors
