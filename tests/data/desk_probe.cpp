// One simulated front desk for the test of many desks at once: for the given time it logs
// visitors and edits the shared tenants through the data layer, as the screens do, and
// writes one line per acknowledged or refused write to standard output:
//     visit <plate>          the add returned: the visit is stored
//     saved <suite> <n>      a save of counter n+1 over n returned
//     refused <suite> <text> a save was refused; the operator's message
//     busy <what>            the data file stayed locked by other desks: nothing stored
//     failed <number> <what> <text>  any other failure (the test fails on it)
// Usage: desk_probe DATAFILE|server DESK SECONDS SUITES [PAUSE_MS]
// With PAUSE_MS the desk waits between writes, half to one and a half times that long, as an
// operator does between visitors; without it, it writes without pause.
// Each tenant's first name holds a counter; every save adds one to what the desk read, so a
// save lost to another desk's shows as a final counter below the number of saves.

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/DbError.h"
#include "platform/Recordset.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QTime>

#include <cstdio>

namespace f = sk::fields;
namespace db = sk::db;

namespace {

QTextStream out(stdout);
constexpr long kFileBusy = 5; // SQLite's code, at the opening as at any statement

void logVisit(const QString& plate)
{
    db::openConnection();
    db::openVisitorRecordset(f::VisitorParking, sk::Recordset::CommandType::Table);
    db::rsVisitor->addNew();
    db::rsVisitor->setValue(f::VisitorParkingDate, QDate::currentDate());
    db::rsVisitor->setValue(f::VisitorParkingTime, QTime::currentTime());
    db::rsVisitor->setValue(f::TenantSuiteNo, QStringLiteral("1"));
    db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, plate);
    db::rsVisitor->setValue(f::VisitorCitationIssued, QStringLiteral("No"));
    db::rsVisitor->update();
    db::CloseDatabase();
    out << "visit " << plate << '\n';
}

void editTenant(const QString& suite)
{
    db::openConnection();
    db::openTenantRecordset(f::AllTenantsByLastName, sk::Recordset::CommandType::Text);
    db::rsTenant->find(sk::criterion(f::TenantSuiteNo, suite));
    const int read = db::rsTenant->text(f::TenantFirstName).toInt();
    // The operator types: other desks may save meanwhile.
    QThread::msleep(QRandomGenerator::global()->bounded(5, 40));
    db::rsTenant->setValue(f::TenantFirstName, QString::number(read + 1));
    try {
        db::rsTenant->update();
        out << "saved " << suite << ' ' << read << '\n';
    } catch (const sk::DbError& error) {
        if (error.number != sk::kChangedElsewhere)
            throw;
        out << "refused " << suite << ' ' << db::errorMessage(error).text << '\n';
    }
    db::CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fputs("usage: desk_probe DATAFILE DESK SECONDS SUITES [PAUSE_MS]\n", stderr);
        return 2;
    }
    if (args[1] != QLatin1String("server")) // else the one STALLKEEPER_SERVER names
        db::setDatabasePath(args[1]);
    const QString desk = args[2];
    const qint64 ms = args[3].toLongLong() * 1000;
    const int suites = args[4].toInt();
    const int pause = args.size() == 6 ? args[5].toInt() : 0;

    QElapsedTimer clock;
    clock.start();
    int failures = 0;
    for (int n = 0; clock.elapsed() < ms; ++n) {
        const qint64 began = clock.elapsed();
        try {
            if (n % 2 == 0)
                logVisit(QStringLiteral("D%1-%2").arg(desk).arg(n));
            else
                editTenant(QString::number(1 + QRandomGenerator::global()->bounded(suites)));
        } catch (const sk::DbError& error) {
            db::CloseDatabase();
            // A data file kept busy past the wait by other desks' writes: the operator is
            // told and nothing was stored. The test decides whether that may happen. Told
            // any other way (a file "not located"), it is a failure.
            if (error.number > 0 && (error.number & 0xff) == kFileBusy) {
                out << "busy " << (n % 2 == 0 ? "visit" : "edit") << '\n';
            } else {
                out << "failed " << error.number << ' ' << (n % 2 == 0 ? "visit" : "edit") << ' '
                    << error.description << " after " << clock.elapsed() - began << " ms\n";
                ++failures;
            }
        }
        out.flush();
        if (pause > 0)
            QThread::msleep(QRandomGenerator::global()->bounded(pause / 2, pause * 3 / 2 + 1));
    }
    return failures == 0 ? 0 : 1;
}
