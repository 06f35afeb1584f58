// Adds tenants and visitors through the data layer exactly as the screens do, one opening
// per add, and prints "T <suite>" or "V <plate>" the moment update() has returned. A test
// kills it at random moments and then checks that every printed add survived.
//
//   sk_kill_writer <program folder> <run> <count>
#include "KillWriterData.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

void report(char kind, const QString& id)
{
    // One write() per line, so a line is either wholly in the pipe or not at all.
    const QByteArray line = QByteArray(1, kind) + ' ' + id.toUtf8() + '\n';
    if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
        std::_Exit(3);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: sk_kill_writer <program folder> <run> <count>\n");
        return 2;
    }
    sk::setApplicationFolderForTesting(QString::fromLocal8Bit(argv[1]));
    const int run = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    namespace db = sk::db;
    namespace f = sk::fields;
    using Kind = sk::Recordset::CommandType;

    try {
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                const QString suite = sk::killtest::tenantId(run, i);
                db::openConnection();
                db::openTenantRecordset(f::TenantTable, Kind::Table);
                db::rsTenant->addNew();
                for (const QString& field : f::tenantFields())
                    db::rsTenant->setValue(field, sk::killtest::tenantValue(suite, field));
                db::rsTenant->update();
                report('T', suite);
            } else {
                const sk::killtest::Visit visit = sk::killtest::visit(run, i);
                db::openConnection();
                db::openVisitorRecordset(f::VisitorParking, Kind::Table);
                db::rsVisitor->addNew();
                db::rsVisitor->setValue(f::VisitorParkingDate, visit.date);
                db::rsVisitor->setValue(f::VisitorParkingTime, visit.time);
                db::rsVisitor->setValue(f::TenantSuiteNo, visit.suite);
                db::rsVisitor->setValue(f::VisitorParkingVehPlateNo, visit.plate);
                db::rsVisitor->setValue(f::VisitorParkingVehColor, visit.color);
                db::rsVisitor->setValue(f::VisitorParkingVehMake, visit.make);
                db::rsVisitor->setValue(f::VisitorCitationIssued, visit.citation);
                db::rsVisitor->update();
                report('V', visit.plate);
            }
            db::CloseDatabase();
        }
    } catch (const sk::DbError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
