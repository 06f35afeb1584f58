// The data source chosen: the operator's stored choice, overridden by STALLKEEPER_SERVER, and
// never a password from the program's own settings.

#include "data/DataSource.h"
#include "platform/DbError.h"
#include "platform/PgConnection.h"
#include "platform/Settings.h"

#include <QFile>
#include <QTest>

class tst_DataSource : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and data row: no settings file and no variable, so no choice
    // or override carries over from the previous row.
    void init()
    {
        QFile::remove(sk::settingsFilePath());
        qunsetenv(sk::db::kServerVariable);
    }

    // Unset again afterwards, so the variable does not reach later tests in the process.
    void cleanup() { qunsetenv(sk::db::kServerVariable); }

    void chosen_data()
    {
        QTest::addColumn<QString>("stored"); // "", "File" or "Server"
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("setVariable");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("uri");

        // The URI expected for the stored server choice: each part becomes a query parameter, with
        // the space in "Tower B" encoded as %20 and the '@' in "desk@2" as %40.
        const QString stored = QStringLiteral("postgresql://?host=db.example&port=5433&"
                                              "dbname=Tower%20B&user=desk%402");
        const QString named = QStringLiteral("postgresql:///other?host=/run/pg");
        QTest::newRow("nothing stored") << ""
                                        << "" << false << false << "";
        QTest::newRow("the file stored") << "File"
                                         << "" << false << false << "";
        QTest::newRow("the server stored") << "Server"
                                           << "" << false << true << stored;
        // An unrecognised stored value falls back to the file.
        QTest::newRow("an unknown choice is the file") << "Cloud"
                                                       << "" << false << false << "";
        QTest::newRow("the variable over the file") << "File" << named << true << true << named;
        QTest::newRow("the variable over the server") << "Server" << named << true << true << named;
        // A variable that is set but empty counts as unset: the stored server URI is used and
        // overridden stays false.
        QTest::newRow("an empty variable is none") << "Server"
                                                   << "" << true << true << stored;
        // A typo must not send this desk to a file of its own: opening it fails instead.
        QTest::newRow("a variable that is no URI") << "File"
                                                   << "SK.mdb" << true << true << "SK.mdb";
    }

    void chosen()
    {
        QFETCH(QString, stored);
        QFETCH(QString, variable);
        QFETCH(bool, setVariable);
        QFETCH(bool, onServer);
        QFETCH(QString, uri);
        if (!stored.isEmpty()) {
            // Any stored value other than "Server" saves the file choice; an unknown value is then
            // written over the Source key by hand.
            sk::db::saveDataSourceChoice(stored == QLatin1String("Server"),
                                         {QStringLiteral("db.example"), QStringLiteral("5433"),
                                          QStringLiteral("Tower B"), QStringLiteral("desk@2")});
            if (stored != QLatin1String("Server") && stored != QLatin1String("File"))
                sk::saveSetting(QStringLiteral("Data Source"), QStringLiteral("Source"), stored);
        }
        if (setVariable)
            qputenv(sk::db::kServerVariable, variable.toUtf8());

        const sk::db::DataSource source = sk::db::chosenDataSource();
        QCOMPARE(source.onServer, onServer);
        QCOMPARE(source.serverUri, uri);
        // overridden is true only when the variable is both set and non-empty.
        QCOMPARE(source.overridden, setVariable && !variable.isEmpty());
        if (onServer) {
            // What was chosen is what the connection will be asked to open.
            const auto address = sk::pgAddress(source.serverUri);
            // Parsing the stored URI gives back "Tower B" decoded, so what was saved is what the
            // connection will open.
            if (source.serverUri == stored)
                QCOMPARE(address->database, QStringLiteral("Tower B"));
        }
    }

    void variableThatIsNoUriIsNotLocated()
    {
        qputenv(sk::db::kServerVariable, "SK.mdb");
        sk::PgConnection connection;
        // The variable's text reaches the connection unchanged, and opening it fails with
        // kCannotOpen instead of opening a file of that name.
        connection.setUri(sk::db::chosenDataSource().serverUri);
        try {
            connection.open();
            QFAIL("opened");
        } catch (const sk::DbError& e) {
            QCOMPARE(e.number, sk::kCannotOpen);
        }
    }

    void passwordInTheSettingsNeverUsed()
    {
        // Written into the settings file by hand, or by some other program.
        sk::db::saveDataSourceChoice(
            true, {QStringLiteral("db.example"), {}, QStringLiteral("sk"), QStringLiteral("desk")});
        // Both capitalisations of the key are written; neither the value nor the word password may
        // reach the URI.
        sk::saveSetting(QStringLiteral("Data Source"), QStringLiteral("Password"),
                        QStringLiteral("Secret-Word"));
        sk::saveSetting(QStringLiteral("Data Source"), QStringLiteral("password"),
                        QStringLiteral("Secret-Word"));
        const QString uri = sk::db::chosenDataSource().serverUri;
        QVERIFY2(!uri.contains(QLatin1String("Secret-Word")), qPrintable(uri));
        QVERIFY2(!uri.contains(QLatin1String("password"), Qt::CaseInsensitive), qPrintable(uri));

        // And saving a choice writes no key beyond the address.
        QFile::remove(sk::settingsFilePath());
        sk::db::saveDataSourceChoice(true, {QStringLiteral("h"), QStringLiteral("1"),
                                            QStringLiteral("d"), QStringLiteral("u")});
        QFile file(sk::settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(!written.contains(QLatin1String("password"), Qt::CaseInsensitive),
                 qPrintable(written));
        // The address is written, as Host=h among its keys, but no password key.
        QVERIFY2(written.contains(QLatin1String("Host=h")), qPrintable(written));
    }
};

// QTEST_GUILESS_MAIN runs the slots with a non-GUI application object.
QTEST_GUILESS_MAIN(tst_DataSource)
#include "tst_datasource.moc"
