/*
 * Runs the benchmark's scenarios inside one process. Each scenario drives the program's real
 * forms, commands and data layer and times them against a baseline: raw SQLite through RawSqlite,
 * a linear scan, cp, sqlite3 or a bare Qt window. Results go out as RESULT and VALUE lines through
 * measure, printResult and printValue, and fail throws as soon as an outcome is not the expected
 * one. Modal dialogs are handed to g_modal, which each step sets to show, time and close them;
 * message boxes are checked through MessageBox's record of what was shown. Start-up is timed in
 * child processes that run startupChild and print a FirstPaint SHOWN line. scenarios() lists
 * everything by name, and earlierBuild, programWouldWrite and upgrade inspect a data file's
 * schema.
 */
#include "Scenarios.h"

#include "FirstPaint.h"
#include "LinearScan.h"
#include "RawSqlite.h"

#include "app/Application.h"
#include "app/DataFileHold.h"
#include "app/FindVehicleCommand.h"
#include "app/ShellCommands.h"
#include "data/Backups.h"
#include "data/BuildingSettings.h"
#include "data/Database.h"
#include "data/Fields.h"
#include "data/PlateKey.h"
#include "data/SchemaUpgrade.h"
#include "data/TenantImport.h"
#include "data/TransferSql.h"
#include "data/Vehicles.h"
#include "data/VisitorPlates.h"
#include "data/VisitorRules.h"
#include "data/VisitorStatistics.h"
#include "data/VisitorStatisticsSql.h"
#include "platform/AppPaths.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Query.h"
#include "platform/ReportBinding.h"
#include "platform/ReportPreview.h"
#include "tenants/TenantCommands.h"
#include "tenants/TenantFields.h"
#include "tenants/frmTenant.h"
#include "tenants/frmTenantRecord.h"
#include "tenants/frmTenantSearch.h"
#include "visitors/Reports.h"
#include "visitors/VehicleResultsModel.h"
#include "visitors/VisitorCommands.h"
#include "visitors/frmFindVehicle.h"
#include "visitors/frmVisitorParkingAdd.h"
#include "visitors/frmVisitorParkingSearch.h"
#include "visitors/frmVisitorStatistics.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace bench {

// The program shows its dialogs modally through sk::execModal; the scenario process hands
// them to whatever the current step needs.
std::function<int(QDialog*)> g_modal;

namespace {

namespace f = sk::fields;
using sk::MessageBox;

// Posted events are sent first and then everything pending is processed. A click's queued work and
// the paints it causes are therefore done before the clock is read.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Every failed check ends the scenario by throwing std::runtime_error with the message.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Finds the control by object name among all descendants. A missing control fails the scenario
// instead of returning null.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        fail(std::string("no control named ") + name);
    return found;
}

// A disabled button fails the scenario, because QAbstractButton::click on a disabled button does
// nothing and the run would time nothing.
void click(QObject* parent, const char* name)
{
    QPushButton* button = child<QPushButton>(parent, name);
    if (!button->isEnabled())
        fail(std::string(name) + " is disabled");
    button->click();
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The whole text is compared exactly, line breaks included.
bool messageShown(const QString& text)
{
    for (const MessageBox::Shown& shown : MessageBox::shownMessages()) {
        if (shown.text == text)
            return true;
    }
    return false;
}

// Matched exactly by messageShown, so its carriage return and line feed must stay as they are.
const QString kNotFound =
    QStringLiteral("We did not find any matching records, \r\nplease try again");

// Milliseconds the work takes; it returns whether it had the expected outcome, and the
// scenario fails with `failure` when it had not.
template <typename Work> double timedCheck(Work&& work, const std::string& failure)
{
    // work's own check is inside the timed span. The clock is read before fail can throw, so a
    // failing run still leaves no sample behind, because it throws.
    const auto start = Clock::now();
    const bool expected = work();
    const double ms = millisecondsSince(start);
    if (!expected)
        fail(failure);
    return ms;
}

// Milliseconds from the command to its dialog shown and painted; the dialog is then closed
// with its button `close`.
double untilShown(const std::function<void()>& command, const char* close, const char* what)
{
    Clock::time_point shown;
    // Runs inside the program's modal call. It shows the dialog, lets it paint, notes the time,
    // closes the dialog with its button and reports Rejected to the caller.
    g_modal = [&](QDialog* dialog) {
        dialog->show();
        settle();
        shown = Clock::now();
        click(dialog, close);
        return int(QDialog::Rejected);
    };
    const auto start = Clock::now();
    command();
    // A default time point means g_modal never ran, so the command showed no dialog.
    if (shown == Clock::time_point())
        fail(std::string(what) + " was not shown");
    // Measured from the command to the dialog painted, not to the command's return after the
    // dialog closed.
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

// ---- 1. Program start ----------------------------------------------------------------------

// Rounds of the program and the bare window started in turn: start-up times scatter more
// than anything else measured here, so the medians need many of them.
constexpr int kStartRounds = 101;

// Times in milliseconds, from the child's monotonic readings against the parent's reading just
// before the spawn. rssKb is the child's peak resident set.
struct Start {
    double noticeMs = 0; // spawn to the notice painted
    double mainMs = 0;   // spawn, or OK on the notice, to the main window painted
    double totalMs = 0;  // spawn to the main window painted
    long rssKb = 0;
};

// One start of `command` in a fresh process with a settings folder of its own, timed by
// the SHOWN line it prints (FirstPaint.h).
Start startOnce(const std::vector<std::string>& command, bool notice)
{
    // A temporary home for each start, so the child reads only the settings written here and
    // leaves nothing behind. The runtime folder is owner-only, as Qt wants XDG_RUNTIME_DIR to be.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile ini(home.filePath(QStringLiteral("config/Stallkeeper.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        fail("cannot write the settings file");
    // The only setting written: whether this start shows the notice.
    ini.write(notice ? "[Options]\nShow%20Tips%20at%20Startup=1\n"
                     : "[Options]\nShow%20Tips%20at%20Startup=0\n");
    ini.close();

    // Read just before the spawn. The child reads the same monotonic clock, so the differences are
    // spawn-to-paint times across the two processes.
    const long long start = monotonicNs();
    // The offscreen platform needs no display. The child's error output is discarded.
    const ChildRun run =
        runChild(command,
                 {{"QT_QPA_PLATFORM", "offscreen"},
                  {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toStdString()},
                  {"XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toStdString()},
                  {"HOME", home.path().toStdString()}},
                 true);
    long long noticeAt = 0;
    long long answeredAt = 0;
    long long mainAt = 0;
    // Rejected when the child failed, printed fewer than three numbers, or never painted its main
    // window. Also rejected when it painted a notice it should not have, lacked one it should
    // have, or was answered before its notice painted.
    if (run.exitCode != 0 ||
        std::sscanf(run.output.c_str(), "SHOWN %lld %lld %lld", &noticeAt, &answeredAt, &mainAt) !=
            3 ||
        mainAt == 0 || (notice != (noticeAt != 0)) || (notice && answeredAt < noticeAt))
        fail(command.front() + " did not start as expected: " + run.output);
    Start s;
    // With the notice, mainMs runs from the answer, so the notice and its OK are left out. totalMs
    // always spans the spawn to the main window.
    if (notice) {
        // Two waits: for the notice, and after OK for the main window.
        s.noticeMs = double(noticeAt - start) / 1e6;
        s.mainMs = double(mainAt - answeredAt) / 1e6;
    } else {
        s.mainMs = double(mainAt - start) / 1e6;
    }
    s.totalMs = double(mainAt - start) / 1e6;
    s.rssKb = run.maxRssKb;
    return s;
}

void startup(Context& c)
{
    // This same executable run again in startup-child mode, pointed at the data file's folder.
    const std::vector<std::string> program = {c.self, "startup-child", "--folder",
                                              c.programFolder.toStdString()};
    // The bare window must sit beside this executable.
    const std::vector<std::string> bare = {QFileInfo(QString::fromStdString(c.self))
                                               .dir()
                                               .filePath(QStringLiteral("sk_bare_window"))
                                               .toStdString()};
    if (!QFileInfo(QString::fromStdString(bare.front())).isExecutable())
        fail("no start-up baseline at " + bare.front());

    // Without the notice, against the bare window: in turn, each round in the other order,
    // so that both see the same machine.
    {
        std::vector<double> programMs;
        std::vector<double> bareMs;
        long programRss = 0;
        long bareRss = 0;
        // One untimed start of each side first, so that neither pays alone for a cold file cache.
        if (!c.quick) {
            startOnce(program, false);
            startOnce(bare, false);
        }
        for (int round = 0; round < (c.quick ? 1 : kStartRounds); ++round) {
            // Even rounds start the program first and the bare window second, and odd rounds the
            // other way round: round 0 gives {false, true}.
            for (const bool isBare : {round % 2 == 1, round % 2 == 0}) {
                const Start s = startOnce(isBare ? bare : program, false);
                (isBare ? bareMs : programMs).push_back(s.mainMs);
                long& rss = isBare ? bareRss : programRss;
                // Memory is the peak over all rounds, not a median.
                rss = std::max(rss, s.rssKb);
            }
        }
        printResult("startup.quiet", "program", summarize(programMs));
        printResult("startup.quiet", "raw", summarize(bareMs));
        printValue("startup", "rss_kb_quiet", double(programRss));
        printValue("startup", "rss_kb_bare", double(bareRss));
    }

    // Starts with the notice are capped at 30, or 1 in quick mode, in place of the policy's
    // maxReps.
    const int maxReps = c.quick ? 1 : 30;
    std::vector<double> noticeShown;
    std::vector<double> mainShown;
    long rss = 0;
    double total = 0;
    // As in measure's loop, but the time summed is each start's whole span from spawn to main
    // window.
    while (int(mainShown.size()) < maxReps &&
           (int(mainShown.size()) < c.policy.minReps || total < c.policy.minSeconds * 1000)) {
        const Start s = startOnce(program, true);
        noticeShown.push_back(s.noticeMs);
        mainShown.push_back(s.mainMs);
        total += s.totalMs;
        rss = std::max(rss, s.rssKb);
    }
    printResult("startup.notice_shown", "program", summarize(noticeShown));
    printResult("startup.after_notice", "program", summarize(mainShown));
    printValue("startup", "rss_kb_notice", double(rss));
}

// ---- 2. Tenant browser ---------------------------------------------------------------------

void browse(Context& c)
{
    // The raw connection and its prepared statements stay open for the whole scenario, while the
    // program side closes its database after each run.
    RawSqlite raw(c.databasePath);
    measure("browse.load.wait", c.policy, [&] {
        // The operator's wait: the command, through the modal browser, until the browser has
        // painted.
        return untilShown([] { sk::commands::showTenantRecords(nullptr); }, "cmdExit",
                          "the tenant browser");
    });
    measure(
        "browse.load", c.policy,
        [&] {
            // A fresh form each run. Closing the database afterwards makes the next run's load
            // open it again.
            frmTenantRecord record;
            const double ms =
                timedCheck([&] { return record.load(); }, "the tenant browser did not load");
            sk::db::CloseDatabase();
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            // The raw side reads the first tenant and the count on its already open connection.
            raw.tenantFirst();
            return millisecondsSince(start);
        });
    // The lookup alone: the data-layer calls the browser's load makes, without filling and
    // tracking its eighteen boxes, against the same rows read raw.
    volatile qsizetype sink = 0;
    measure(
        "browse.load.data", c.policy,
        [&] {
            const auto start = Clock::now();
            sk::db::openConnection();
            {
                // The transaction's block closes before the clock is read, so its end is inside
                // the time.
                sk::ReadTransaction reading(sk::db::dbConnection);
                sk::db::openTenantRecordset(f::AllTenantsByLastName,
                                            sk::Recordset::CommandType::Text);
                // Each field's length is added to the volatile sink, so none of the reads can be
                // dropped.
                for (const QString& field : f::tenantFields())
                    sink = sink + sk::db::rsTenant->text(field).size();
                sink =
                    sink + sk::db::rsTenant->absolutePosition() + sk::db::rsTenant->recordCount();
            }
            const double ms = millisecondsSince(start);
            sk::db::CloseDatabase();
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            raw.tenantFirst();
            return millisecondsSince(start);
        });
    measure(
        "browse.last.data", c.policy,
        [&] {
            // Opening and reading the first row are outside the timing. Only the move to the last
            // row and the reads after it are timed.
            sk::db::openConnection();
            sk::db::openTenantRecordset(f::AllTenantsByLastName, sk::Recordset::CommandType::Text);
            const auto start = Clock::now();
            sk::db::rsTenant->moveLast();
            for (const QString& field : f::tenantFields())
                sink = sink + sk::db::rsTenant->text(field).size();
            sink = sink + sk::db::rsTenant->absolutePosition() + sk::db::rsTenant->recordCount();
            const double ms = millisecondsSince(start);
            sk::db::CloseDatabase();
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            raw.tenantLast();
            // The count is added to the sink so the raw side also reads the m of "n of m".
            sink = sink + raw.tenantCount();
            return millisecondsSince(start);
        });
    // "Last >>" in a browser just opened: the click until the last tenant is painted, and
    // the click's own work (the move and the boxes filled) against the raw query.
    QString counter;
    // painted = true times the click up to the repaint; false times only the click's own work.
    auto last = [&](bool painted) {
        double ms = 0;
        g_modal = [&](QDialog* dialog) {
            dialog->show();
            settle();
            const auto start = Clock::now();
            click(dialog, "cmdNavigate_3");
            if (painted)
                settle();
            ms = millisecondsSince(start);
            // The counter is kept from each run and checked once after all runs.
            counter = child<QLabel>(dialog, "lblRecordNumber")->text();
            click(dialog, "cmdExit");
            return int(QDialog::Rejected);
        };
        sk::commands::showTenantRecords(nullptr);
        return ms;
    };
    measure("browse.last.wait", c.policy, [&] { return last(true); });
    measure(
        "browse.last", c.policy, [&] { return last(false); },
        [&] {
            const auto start = Clock::now();
            raw.tenantLast();
            return millisecondsSince(start);
        });
    // After "Last >>" the counter must read n of n, with n the tenant count from the data file's
    // info.
    const QString n = q(c.value("tenants"));
    if (counter != QStringLiteral("Tenant Record: %1 of %1").arg(n))
        fail("Last >> showed " + counter.toStdString());
}

// ---- 3. Tenant search ----------------------------------------------------------------------

struct TenantSearch {
    const char* metric;
    const char* box;
    const char* button;
    const char* field;
    const char* secondField;
    const char* infoKey;
    bool found;
};

void tenantSearch(Context& c)
{
    RawSqlite raw(c.databasePath);
    // Each case names the form's box and button, and the table fields RawSqlite searches in the
    // same order: the second field only when the first finds nothing. The miss case expects the
    // not-found message instead of a browser.
    const TenantSearch searches[] = {
        {"tenant_search.primary_plate", "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo",
         "TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo", "tenant_primary_plate", true},
        {"tenant_search.alt_plate", "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo",
         "TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo", "tenant_alt_plate", true},
        {"tenant_search.stall", "txtTenantParkingNumber", "cmdSearchParkingNo",
         "TenantPrimaryParkStallNo", "TenantAltParkStallNo", "tenant_stall", true},
        {"tenant_search.suite", "txtTenantSuiteNumber", "cmdSearchSuiteNo", "TenantSuiteNo",
         nullptr, "tenant_suite", true},
        {"tenant_search.miss", "txtTenantLicensePlateNo", "cmdSearchLicensePlateNo",
         "TenantPrimaryParkVehPlateNo", "TenantAltParkVehPlateNo", "miss_plate", false},
    };
    for (const TenantSearch& s : searches) {
        const QString value = q(c.value(s.infoKey));
        // The operator's wait: the click on Search until the browser shows the tenant (or
        // the message that nothing was found), the browser's construction included.
        measure(std::string(s.metric) + ".wait", c.policy, [&] {
            frmTenantSearch search;
            search.show();
            settle();
            child<QLineEdit>(&search, s.box)->setText(value);
            Clock::time_point shown;
            QString counter;
            // The browser opens modally from the click. g_modal notes when it painted and reads
            // its record counter.
            g_modal = [&](QDialog* dialog) {
                dialog->show();
                settle();
                shown = Clock::now();
                counter = child<QLabel>(dialog, "lblRecordNumber")->text();
                click(dialog, "cmdExit");
                return int(QDialog::Rejected);
            };
            MessageBox::clearShown();
            // When a message box appears instead, its appearance stops the clock.
            MessageBox::setOnShow([&](const MessageBox::Shown&) { shown = Clock::now(); });
            const auto start = Clock::now();
            click(&search, s.button);
            // Unset at once so later steps do not write to this run's locals.
            MessageBox::setOnShow(nullptr);
            if (shown == Clock::time_point())
                fail(std::string(s.metric) + ": nothing was shown");
            // Found cases need a counter in the browser; the miss case needs exactly the not-found
            // message.
            if (s.found ? counter.isEmpty() : !messageShown(kNotFound))
                fail(std::string(s.metric) + ": unexpected outcome");
            return std::chrono::duration<double, std::milli>(shown - start).count();
        });
        // The lookup itself: the browser's load of what the search asks for, on a
        // constructed form.
        measure(
            s.metric, c.policy,
            [&] {
                frmTenantRecord record;
                // The same lookup the search form hands to the browser: the field, an optional
                // second field, and the value.
                const sk::tenants::TenantLookup lookup{
                    QString::fromLatin1(s.field),
                    s.secondField ? QString::fromLatin1(s.secondField) : QString(), value};
                const auto expected = s.found ? sk::tenants::LoadResult::Shown
                                              : sk::tenants::LoadResult::NothingFound;
                MessageBox::clearShown();
                const double ms =
                    timedCheck([&] { return record.load(lookup) == expected; },
                               std::string(s.metric) + ": unexpected outcome of the load");
                sk::db::CloseDatabase();
                return ms;
            },
            [&] {
                const double ms = timedCheck(
                    [&] {
                        // The raw side gets the info's text directly, the same text as value.
                        return raw.tenantSearch(s.field, s.secondField, c.value(s.infoKey)) ==
                               s.found;
                    },
                    std::string(s.metric) + ": the raw query disagrees");
                return ms;
            });
    }
}

// ---- 4. IsPlateRegistered ------------------------------------------------------------------

void plateRegistered(Context& c)
{
    RawSqlite raw(c.databasePath);
    const struct {
        const char* metric;
        const char* infoKey;
        bool registered;
    } cases[] = {
        {"plate_registered.primary", "tenant_primary_plate", true},
        {"plate_registered.alt", "tenant_alt_plate", true},
        {"plate_registered.miss", "miss_plate", false},
    };
    for (const auto& k : cases) {
        const QString plate = q(c.value(k.infoKey));
        measure(
            k.metric, c.policy,
            [&] {
                // The database is closed after each check, so every call starts from a closed
                // database.
                const double ms =
                    timedCheck([&] { return sk::db::IsPlateRegistered(plate) == k.registered; },
                               std::string(k.metric) + ": wrong answer");
                sk::db::CloseDatabase();
                return ms;
            },
            [&] {
                return timedCheck(
                    [&] { return raw.plateRegistered(c.value(k.infoKey)) == k.registered; },
                    std::string(k.metric) + ": the raw query disagrees");
            });
    }
}

// ---- 5. Visitor search ---------------------------------------------------------------------

void visitorSearch(Context& c)
{
    RawSqlite raw(c.databasePath);
    measure("visitor_search.load.wait", c.policy, [&] {
        return untilShown([] { sk::commands::showVisitorSearch(nullptr); }, "CancelButton",
                          "the visitor search");
    });
    measure("visitor_search.load", c.policy, [&] {
        frmVisitorParkingSearch dialog;
        const double ms =
            timedCheck([&] { return dialog.load(); }, "the visitor search did not load");
        dialog.unload();
        return ms;
    });

    // One dialog for all the searches below, so every search runs on the same loaded form and
    // model.
    frmVisitorParkingSearch dialog;
    if (!dialog.load())
        fail("the visitor search did not load");
    dialog.show();
    settle();
    auto* grid = child<QTableView>(&dialog, "msgVisitorParkingSearch");
    const struct {
        const char* metric;
        const char* plateKey;
        const char* countKey;
    } searches[] = {
        {"visitor_search.ten", "ten_plate", "ten_visits"},
        {"visitor_search.hot", "hot_plate", "hot_visits"},
    };
    for (const auto& s : searches) {
        const QString plate = q(c.value(s.plateKey));
        const int expected = std::stoi(c.value(s.countKey));
        child<QLineEdit>(&dialog, "txtVisitorParkingVehPlateNo")->setText(plate);
        QAbstractItemModel* model = grid->model();
        // The click until the grid has been painted with the rows on screen.
        measure(std::string(s.metric) + ".wait", c.policy, [&] {
            const auto start = Clock::now();
            // Each repetition repeats the same search, and settle lets the grid repaint before the
            // clock stops.
            click(&dialog, "cmdSearch");
            settle();
            return millisecondsSince(start);
        });
        // The lookup: the click, and the grid filled with what its ten visible rows show,
        // as the view asks for it when it paints.
        measure(
            s.metric, c.policy,
            [&] {
                const auto start = Clock::now();
                click(&dialog, "cmdSearch");
                // Asks for the three roles of every column of up to ten rows, as the view does for
                // the rows it shows. Fewer rows stop early.
                const int visible = std::min(model->rowCount(), 10);
                for (int row = 0; row < visible; ++row) {
                    for (int column = 0; column < model->columnCount(); ++column) {
                        const QModelIndex index = model->index(row, column);
                        for (int role : {Qt::DisplayRole, Qt::BackgroundRole, Qt::FontRole})
                            model->data(index, role);
                    }
                }
                const double ms = millisecondsSince(start);
                settle(); // painted before the next search, untimed
                return ms;
            },
            [&] {
                const auto start = Clock::now();
                // The raw side reads all the plate's visit keys and the fields of ten rows, and
                // its count must match the info's.
                const int found = raw.visitorSearch(c.value(s.plateKey), 10);
                const double ms = millisecondsSince(start);
                if (found != expected)
                    fail(std::string(s.metric) + ": the raw query found " + std::to_string(found));
                return ms;
            });
        // After all runs, the grid must hold the expected count and show the plate in column 3 of
        // its first row.
        if (model->rowCount() != expected ||
            model->data(model->index(0, 3), Qt::DisplayRole).toString() != plate)
            fail(std::string(s.metric) + ": the grid shows " + std::to_string(model->rowCount()) +
                 " rows");
        // The row count is printed once, after the check.
        printValue(s.metric, "rows", model->rowCount());
    }
    dialog.unload();
}

// ---- 6. Tenant Report ----------------------------------------------------------------------

void closeReportWindows()
{
    // Closes every preview window, then delivers pending deferred deletions, so windows removed
    // with deleteLater are gone before the next run.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<sk::report::PreviewWindow*>(w))
            w->close();
    }
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tenantReport(Context& c)
{
    RawSqlite raw(c.databasePath);
    int pages = 0;
    // The layout: the rows read in the report's order and every page laid out.
    measure(
        "tenant_report.layout", c.policy,
        [&] {
            // Opening the database and the recordset are inside the timing here, unlike
            // browse.last.data.
            const auto start = Clock::now();
            sk::db::openConnection();
            sk::db::openTenantRecordset(f::AllTenantsByLastName, sk::Recordset::CommandType::Text);
            const auto document =
                sk::report::bind(sk::visitors::drTenant::definition(), *sk::db::rsTenant);
            // The page count is kept to print and to check that the report laid out at least one
            // page.
            pages = document->pageCount();
            const double ms = millisecondsSince(start);
            sk::db::CloseDatabase();
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            raw.tenantReportRows();
            return millisecondsSince(start);
        });
    printValue("tenant_report.layout", "pages", pages);
    if (pages < 1)
        fail("the report has no pages");
    // The operator's wait: the command until the preview shows the first page.
    measure("tenant_report.wait", c.policy, [&] {
        const auto start = Clock::now();
        sk::commands::showTenantReport(nullptr);
        settle();
        const double ms = millisecondsSince(start);
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<sk::report::PreviewWindow*>(w) && w->isVisible());
        if (!shown)
            fail("the report window was not shown");
        closeReportWindows();
        return ms;
    });
}

// ---- 7. Adding a tenant and a visitor ------------------------------------------------------

void adding(Context& c)
{
    RawSqlite raw(c.databasePath);
    const QString added = QStringLiteral("Your Record Was Successfully Added");
    // next is shared by both sides. Program suites are BN-n and raw suites RW-n, so no suite
    // repeats within the run.
    int next = 0;
    const QStringList tenant = {
        QString(), // the suite, new each time
        QStringLiteral("Okafor"),
        QStringLiteral("Grace"),
        QStringLiteral("Daniel"),
        QStringLiteral("Okafor"),
        QStringLiteral("604-555-0199"),
        QStringLiteral("4471"),
        QStringLiteral("New Tenant"),
        QStringLiteral("P2-118"),
        QStringLiteral("BNCH 101"),
        QStringLiteral("Blue"),
        QStringLiteral("Subaru"),
        QStringLiteral("2019"),
        QStringLiteral("P2-119"),
        QStringLiteral("BNCH 102"),
        QStringLiteral("Red"),
        QStringLiteral("Honda"),
        QStringLiteral("2008"),
    };
    measure(
        "add.tenant", c.policy,
        [&] {
            frmTenant form;
            form.show();
            settle();
            // The boxes in the tenant field order, so box i receives tenant[i]. Box 0, the suite,
            // gets a fresh BN number instead.
            const QList<sk::tenants::BoxField> boxes = sk::tenants::tenantBoxesInFieldOrder(&form);
            for (qsizetype i = 0; i < boxes.size(); ++i)
                sk::tenants::setBoxText(boxes[i].box,
                                        i == 0 ? QStringLiteral("BN-%1").arg(++next) : tenant[i]);
            MessageBox::clearShown();
            const auto start = Clock::now();
            click(&form, "cmdTenantAdd");
            const double ms = millisecondsSince(start);
            if (!messageShown(added))
                fail("the tenant was not added");
            return ms;
        },
        [&] {
            std::array<std::string, 18> fields;
            for (qsizetype i = 0; i < tenant.size(); ++i)
                fields[size_t(i)] = tenant[i].toStdString();
            // The raw side replaces the empty suite with its own RW number.
            fields[0] = "RW-" + std::to_string(++next);
            const auto start = Clock::now();
            raw.insertTenant(fields);
            return millisecondsSince(start);
        });
    measure(
        "add.visitor", c.policy,
        [&] {
            frmVisitorParkingAdd form;
            form.load();
            form.show();
            settle();
            child<QLineEdit>(&form, "txtTenantSuiteNo")->setText(QStringLiteral("1204"));
            // The plate is "VST 4" plus next modulo 100, padded to two digits: next = 7 gives "VST
            // 407". Plates cycle through a hundred spellings.
            child<QLineEdit>(&form, "txtVisitorParkingVehPlateNo")
                ->setText(QStringLiteral("VST 4%1").arg(++next % 100, 2, 10, QLatin1Char('0')));
            child<QLineEdit>(&form, "txtVisitorParkingVehColor")->setText(QStringLiteral("Grey"));
            child<QLineEdit>(&form, "txtVisitorParkingVehMake")->setText(QStringLiteral("Mazda"));
            MessageBox::clearShown();
            const auto start = Clock::now();
            click(&form, "cmdAdd");
            const double ms = millisecondsSince(start);
            if (!messageShown(added))
                fail("the visitor was not added");
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            // The raw side inserts the same fixed row every time.
            raw.insertVisitor({"2025-01-15", "14:05:00", "1204", "VST 401", "Grey", "Mazda", "No"});
            return millisecondsSince(start);
        });
}

// ---- 8. Backup -----------------------------------------------------------------------------

void backup(Context& c)
{
    const QString source = QDir(c.programFolder).filePath(QStringLiteral("SK.mdb"));
    const QString target = QDir(c.programFolder).filePath(QStringLiteral("SK.bak"));
    // Copying the whole file is slow, so there are few repetitions and no minimum time.
    RepeatPolicy policy = c.policy;
    policy.minReps = c.quick ? 1 : 5;
    policy.maxReps = c.quick ? 1 : 7;
    policy.minSeconds = 0;
    // cp runs as a child process, and a non-zero exit fails the scenario.
    auto copyWithCp = [&] {
        const ChildRun run = runChild({"/bin/cp", source.toStdString(), target.toStdString()});
        if (run.exitCode != 0)
            fail("cp failed");
    };
    measure(
        "backup.copy", policy,
        [&] {
            // The target is removed so each run writes a new file. The file dialog's answer is
            // queued so the command finds its target without an operator.
            QFile::remove(target);
            sk::FileDialog::queueAnswer(target);
            MessageBox::clearShown();
            const auto start = Clock::now();
            sk::commands::backupDatabase(nullptr);
            const double ms = millisecondsSince(start);
            if (!messageShown(QStringLiteral("Backup Completed Successfully")))
                fail("the backup failed");
            return ms;
        },
        [&] {
            QFile::remove(target);
            const auto start = Clock::now();
            copyWithCp();
            return millisecondsSince(start);
        });
    // The program's copy is on the disk when it reports success; cp's is not until synced.
    measure("backup.cp_sync", policy, [&] {
        QFile::remove(target);
        const auto start = Clock::now();
        copyWithCp();
        if (runChild({"/bin/sync", target.toStdString()}).exitCode != 0)
            fail("sync failed");
        return millisecondsSince(start);
    });
    QFile::remove(target);
    // Prints the size of the copied file.
    printValue("backup.copy", "bytes", double(QFileInfo(source).size()));
}

// ---- 9. The automatic backup, in the background ----------------------------------------------

// The start with a backup due (it begins once the window is up) and with none due, in turn;
// then the screens' work while backups of the file run back to back, and without.
void backgroundBackup(Context& c)
{
    const QString backups = QDir(c.programFolder).filePath(QStringLiteral("Backups"));
    // Today's daily backup: if it is present no backup is due, and if it has been removed one is.
    const QString today = QDir(backups).filePath(sk::backups::dailyName(QDate::currentDate()));
    QDir().mkpath(backups);
    auto due = [&](bool yes) {
        QFile::remove(today);
        // due(true) removes today's file, and due(false) puts a copy of the data file in its
        // place.
        if (!yes && !QFile::copy(QString::fromStdString(c.databasePath), today))
            fail("cannot place today's backup");
    };
    {
        const std::vector<std::string> program = {c.self, "startup-child", "--folder",
                                                  c.programFolder.toStdString()};
        std::vector<double> withBackup;
        std::vector<double> without;
        long rss = 0;
        for (int round = 0; round < (c.quick ? 1 : 41); ++round) {
            // Even rounds start with a backup due first, and odd rounds without first.
            for (const bool yes : {round % 2 == 0, round % 2 == 1}) {
                due(yes);
                const Start s = startOnce(program, false);
                (yes ? withBackup : without).push_back(s.mainMs);
                rss = std::max(rss, s.rssKb);
            }
        }
        printResult("background.start", "program", summarize(withBackup));
        printResult("background.start", "raw", summarize(without));
        printValue("background.start", "rss_kb", double(rss));
    }

    sk::DataFileHold hold;
    bool looping = false;
    int made = 0;
    std::string failure;
    std::vector<double> backupMs;
    auto began = Clock::now();
    // Each finished automatic backup records its time since `began`. While looping, it removes
    // today's file again and starts the next backup at once, so backups run back to back.
    QObject::connect(&hold, &sk::DataFileHold::automaticBackupFinished,
                     [&](const sk::backups::Outcome& outcome) {
                         if (outcome.kind == sk::backups::Outcome::Kind::Made) {
                             ++made;
                             backupMs.push_back(millisecondsSince(began));
                         } else if (outcome.kind == sk::backups::Outcome::Kind::Failed) {
                             // The failure is kept and checked after each operation's busy phase.
                             failure = outcome.failure.toStdString();
                         }
                         if (!looping)
                             return;
                         due(true);
                         began = Clock::now();
                         hold.startAutomaticBackup();
                     });
    // The screens' operations, each to be timed with no backup running and then while
    // backups run back to back.
    struct Operation {
        std::string metric;
        std::function<double()> work;
    };
    std::vector<Operation> operations;
    const QString plate = q(c.value("tenant_primary_plate"));
    // Each operation times only its own step and leaves the database closed or its form destroyed,
    // so it can be repeated on its own.
    operations.push_back({"background.plate", [&] {
                              const double ms =
                                  timedCheck([&] { return sk::db::IsPlateRegistered(plate); },
                                             "IsPlateRegistered: wrong answer");
                              sk::db::CloseDatabase();
                              return ms;
                          }});
    operations.push_back({"background.browse", [&] {
                              frmTenantRecord record;
                              const double ms = timedCheck([&] { return record.load(); },
                                                           "the tenant browser did not load");
                              sk::db::CloseDatabase();
                              return ms;
                          }});
    // Loaded afresh each time: the other operations close the shared recordsets.
    operations.push_back(
        {"background.visitor_search", [&] {
             frmVisitorParkingSearch search;
             if (!search.load())
                 fail("the visitor search did not load");
             search.show();
             settle();
             child<QLineEdit>(&search, "txtVisitorParkingVehPlateNo")
                 ->setText(q(c.value("ten_plate")));
             const auto start = Clock::now();
             click(&search, "cmdSearch");
             settle();
             const double ms = millisecondsSince(start);
             const int rows =
                 child<QTableView>(&search, "msgVisitorParkingSearch")->model()->rowCount();
             if (rows != std::stoi(c.value("ten_visits")))
                 fail("the visitor search found " + std::to_string(rows));
             return ms;
         }});
    // This operation's own counter for plates "BG 1", "BG 2", and so on.
    int next = 0;
    operations.push_back(
        {"background.add_visitor", [&] {
             frmVisitorParkingAdd form;
             form.load();
             child<QLineEdit>(&form, "txtVisitorParkingVehPlateNo")
                 ->setText(QStringLiteral("BG %1").arg(++next));
             MessageBox::clearShown();
             const auto start = Clock::now();
             click(&form, "cmdAdd");
             const double ms = millisecondsSince(start);
             if (!messageShown(QStringLiteral("Your Record Was Successfully Added")))
                 fail("the visitor was not added");
             return ms;
         }});

    // An operation every 20 ms, as the busy ones below: first with no backup running...
    for (const Operation& operation : operations) {
        std::vector<double> samples;
        // 150 samples each, or 1 in quick mode: one every 20 ms after the pending events have run.
        while (samples.size() < (c.quick ? 1u : 150u)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            settle();
            samples.push_back(operation.work());
        }
        printResult(operation.metric + ".idle", "program", summarize(samples));
    }
    // ...then through two whole backups (copy, sync, check) each, so that every phase of
    // them is met.
    for (const Operation& operation : operations) {
        // A backup is made due before each operation, and `began` restarts for the timing of its
        // backups.
        due(true);
        looping = true;
        began = Clock::now();
        // Two backups beyond those made so far, or none more in quick mode, where a single sample
        // ends the loop.
        const int until = made + (c.quick ? 0 : 2);
        hold.startAutomaticBackup();
        std::vector<double> samples;
        // At least one sample is taken. Samples are taken only while a backup is running.
        while (samples.empty() || made < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            settle();
            if (hold.automaticBackupRunning())
                samples.push_back(operation.work());
        }
        // looping is cleared before stopping, so the finished handler does not start another
        // backup.
        looping = false;
        hold.stopAutomaticBackup();
        printResult(operation.metric + ".busy", "program", summarize(samples));
        if (!failure.empty())
            fail("the background backup failed: " + failure);
    }
    // The number of backups made in the busy phases, and their durations when there are any.
    printValue("background.backup", "made", made);
    if (!backupMs.empty())
        printResult("background.backup", "program", summarize(backupMs));
}

// ---- 10. Export and import ------------------------------------------------------------------

// The visits and the tenants exported by stallkeeper-cli to standard output, next to sqlite3
// -csv running the same query on the same file, both child processes writing a file, in
// turn; then the tenants imported into an empty data file.
void transfer(Context& c)
{
    const QString folder = c.programFolder;
    const std::string out = QDir(folder).filePath(QStringLiteral("out.csv")).toStdString();
    const std::string data = c.databasePath;
    // /bin/sh -c with "sh" as $0, so the arguments reach the script as $1, $2, and so on, whatever
    // they contain.
    auto shell = [](const std::string& command, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"/bin/sh", "-c", command, "sh"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ChildRun run = runChild(argv);
        if (run.exitCode != 0)
            fail("failed: " + command);
    };
    // Wraps work into a TimedRun that returns its milliseconds.
    auto timed = [](auto&& work) {
        return [work] {
            const auto start = Clock::now();
            work();
            return millisecondsSince(start);
        };
    };
    // exec replaces the shell with the command, leaving one process to wait for. The CLI writes to
    // standard output, redirected into the file.
    const std::string cliExport = "exec \"$1\" export \"$2\" - --data \"$3\" > \"$4\"";
    const std::string sqliteCsv = "exec sqlite3 -csv -readonly \"$1\" \"$2\" > \"$3\"";
    RepeatPolicy policy = c.policy;
    policy.minReps = c.quick ? 1 : 5;
    policy.maxReps = c.quick ? 1 : 11;
    // Each export or import is a whole child process, so there are few repetitions and no minimum
    // time.
    policy.minSeconds = 0;

    // The SQL the program's export uses, so sqlite3 reads the same rows.
    const std::string visitsSql = sk::transfer::sql::visitsByDateAndTime({}).toStdString();
    measure("transfer.export_visits", policy, timed([&] {
                shell(cliExport, {SK_CLI_PATH, "visits", data, out});
            }),
            timed([&] {
                shell(sqliteCsv, {data, visitsSql, out});
            }));
    printValue("transfer.export_visits", "bytes", double(QFileInfo(q(out)).size()));
    const std::string tenantsSql = sk::transfer::sql::tenantsByLastName().toStdString();
    measure("transfer.export_tenants", policy, timed([&] {
                shell(cliExport, {SK_CLI_PATH, "tenants", data, out});
            }),
            timed([&] {
                shell(sqliteCsv, {data, tenantsSql, out});
            }));

    // The file the import reads: this data file's tenants, as exported.
    shell(cliExport, {SK_CLI_PATH, "tenants", data, out});
    // Each import run gets a fresh file, created by emptyFile below.
    const std::string empty = QDir(folder).filePath(QStringLiteral("Empty.mdb")).toStdString();
    auto emptyFile = [&] {
        QFile::remove(q(empty));
        // A fresh copy of the delivered database for each run, writable by its owner.
        // SK_DELIVERED_DATABASE is a path given as a macro.
        if (!QFile::copy(QStringLiteral(SK_DELIVERED_DATABASE), q(empty)) ||
            !QFile::setPermissions(q(empty), QFile::ReadOwner | QFile::WriteOwner))
            fail("cannot make an empty data file");
    };
    // The plainest way to the same rows: sqlite3 reads the file into a table of its own and
    // copies it into the tenant table, through the same triggers, checking nothing.
    QStringList fields = f::tenantFields();
    // For tenant fields a and b this is "INSERT INTO TenantTable (a, b) SELECT a, b FROM Staging":
    // %1 is filled in both places.
    const std::string copyRows =
        QStringLiteral("INSERT INTO TenantTable (%1) SELECT %1 FROM Staging")
            .arg(fields.join(QStringLiteral(", ")))
            .toStdString();
    QFile exportedTenants(q(out));
    if (!exportedTenants.open(QIODevice::ReadOnly))
        fail("cannot read the exported tenants");
    // The exported file is read once by the program's own reader, so a file it would reject stops
    // the scenario before any timing.
    const sk::transfer::TenantFile checked =
        sk::transfer::readTenantFile(exportedTenants.readAll());
    if (!checked.problems.isEmpty())
        fail("the exported tenants do not import: " + checked.problems[0].text().toStdString());
    measure(
        "transfer.import_tenants", policy,
        [&] {
            emptyFile();
            const auto start = Clock::now();
            shell("exec \"$1\" import tenants \"$2\" --data \"$3\" > /dev/null",
                  {SK_CLI_PATH, out, empty});
            return millisecondsSince(start);
        },
        [&] {
            emptyFile();
            const auto start = Clock::now();
            // sqlite3's .import creates Staging from the CSV's header row, then runs the copy into
            // the tenant table.
            shell("exec sqlite3 \"$1\" \".import --csv $2 Staging\" \"$3\"",
                  {empty, out, copyRows});
            return millisecondsSince(start);
        });
    // The number of tenants the reader found in the file.
    printValue("transfer.import_tenants", "tenants", double(checked.rows.size()));
    QFile::remove(q(out));
    QFile::remove(q(empty));
}

// ---- 11. Find Vehicle ----------------------------------------------------------------------

// One character of a plate as an operator may misread it.
QChar misread(QChar c)
{
    // Characters in neighbouring pairs: the one at index at swaps with the one at at ^ 1. '5' at 0
    // gives 'S' at 1, and 'S' gives '5'. Characters not in the list stay as they are.
    static const QString pairs = QStringLiteral("5S0O1I8B2Z");
    const qsizetype at = pairs.indexOf(c);
    if (at < 0)
        return c;
    return pairs[at ^ 1];
}

// What an operator types, and the plate each should bring up.
struct Typed {
    QString text;
    QString plate; // the vehicle's plate, as stored
    sk::vehicles::MatchKind kind;
};

std::vector<Typed> typedPlates(const Context& c)
{
    const QString ten = q(c.value("ten_plate"));
    const QString alt = q(c.value("tenant_alt_plate"));
    const QString hot = q(c.value("hot_plate"));
    // The first misreadable character misread, blanks typed as hyphens.
    auto misspelt = [](QString plate) {
        // Only the first character that has a pair is changed.
        for (QChar& ch : plate) {
            if (misread(ch) != ch) {
                ch = misread(ch);
                break;
            }
        }
        return plate.replace(u' ', u'-');
    };
    QString near = ten;
    // Near: the last character replaced by X, or by Y when it already is X, so it is one edit
    // away.
    near.replace(ten.size() - 1, 1, ten.endsWith(u'X') ? QStringLiteral("Y") : QStringLiteral("X"));
    QString wild = ten;
    // Wild: the third character typed as '?'.
    wild.replace(2, 1, QStringLiteral("?"));
    using K = sk::vehicles::MatchKind;
    // The hot plate is also lower-cased. The miss plate must bring up nothing, so its expected
    // plate is empty.
    return {{misspelt(ten), ten, K::LookAlike},
            {misspelt(alt), alt, K::LookAlike},
            {misspelt(hot).toLower(), hot, K::LookAlike},
            {wild, ten, K::Exact},
            {near, ten, K::Near},
            {q(c.value("miss_plate")), QString(), K::Exact}};
}

// Every key of the typing: each text from its second character on.
QStringList keystrokes(const std::vector<Typed>& typed)
{
    QStringList keys;
    for (const Typed& t : typed) {
        // The prefixes from two characters on: ABC12 gives AB, ABC, ABC1 and ABC12.
        for (qsizetype n = 2; n <= t.text.size(); ++n)
            keys.append(t.text.left(n));
    }
    return keys;
}

void sameResults(const sk::vehicles::Found& a, const sk::vehicles::Found& b, const QString& key)
{
    // Equal only when the cut-off counts, the row counts and each row's vehicle and kind agree, in
    // order.
    bool same = a.more == b.more && a.rows.size() == b.rows.size();
    for (size_t i = 0; same && i < a.rows.size(); ++i)
        same = a.rows[i].vehicle == b.rows[i].vehicle && a.rows[i].kind == b.rows[i].kind;
    if (!same)
        fail("Find Vehicle and the linear scan disagree on \"" + key.toStdString() + "\"");
}

void findVehicle(Context& c)
{
    // The operator's wait: the command until the dialog is shown, ready for typing while the
    // plates are read on a thread of their own; and until they are all in. Every reading is
    // the dialog's, on a thread as in the program, so that the peak memory is the program's.
    measure("find_vehicle.load.wait", c.policy, [&] {
        // Only until the dialog is shown: the plates may still be loading on their thread.
        return untilShown([] { sk::commands::showFindVehicle(nullptr); }, "cmdClose",
                          "Find Vehicle");
    });
    measure("find_vehicle.load.ready", c.policy, [&] {
        Clock::time_point ready;
        g_modal = [&](QDialog* shown) {
            shown->show();
            settle();
            auto* form = qobject_cast<frmFindVehicle*>(shown);
            if (!form)
                fail("not Find Vehicle");
            // Blocks until the plates are read, and the clock is read only after that.
            form->waitUntilLoaded();
            if (!form->isLoaded())
                fail("Find Vehicle read no plates");
            ready = Clock::now();
            click(shown, "cmdClose");
            return int(QDialog::Rejected);
        };
        const auto start = Clock::now();
        sk::commands::showFindVehicle(nullptr);
        return std::chrono::duration<double, std::milli>(ready - start).count();
    });
    // A key typed into the shown dialog until the table is painted with its rows.
    frmFindVehicle dialog;
    if (!dialog.load())
        fail("Find Vehicle did not load");
    // The dialog used for typing has all plates loaded before any key is timed.
    dialog.waitUntilLoaded();
    printValue("find_vehicle.load", "vehicles", double(dialog.finder().size()));
    const QStringList keys = keystrokes(typedPlates(c));
    constexpr int kRows = 200;
    dialog.show();
    settle();
    auto* plate = child<QLineEdit>(&dialog, "txtPlate");
    auto* grid = child<QTableView>(&dialog, "grdVehicles");
    qsizetype typing = 0;
    measure("find_vehicle.key.wait", c.policy, [&] {
        // Keys are taken in turn, wrapping round, so repetitions cover every key of the session.
        const QString& key = keys[typing++ % keys.size()];
        const auto start = Clock::now();
        plate->setText(key);
        settle();
        const double ms = millisecondsSince(start);
        // The table may show at most kRows rows.
        if (grid->model()->rowCount() > kRows)
            fail("too many rows shown");
        return ms;
    });
    dialog.reject();
}

// Whether every one of the widgets was painted since `reset`.
class PaintWatch : public QObject {
public:
    // Watches only these widgets. Each paint records its widget, so allPainted holds once every
    // one of them has painted at least once.
    explicit PaintWatch(const QList<QWidget*>& widgets) : m_widgets(widgets)
    {
        for (QWidget* w : m_widgets)
            w->installEventFilter(this);
    }
    void reset() { m_painted.clear(); }
    bool allPainted() const { return m_painted.size() == m_widgets.size(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        // Never consumes the event, so painting proceeds normally.
        return false;
    }

private:
    QList<QWidget*> m_widgets;
    QSet<QObject*> m_painted;
};

void statistics(Context& c)
{
    frmVisitorStatistics dialog;
    if (!dialog.load())
        fail("Visitor Statistics did not load");
    // A fixed size for the dialog, so both periods paint the same area.
    dialog.resize(1200, 800);
    dialog.show();
    settle();
    QList<QWidget*> views;
    for (const char* name : {"chtOverTime", "chtWeekdayHour", "chtSuites", "chtPlates"})
        views.append(child<QGraphicsView>(&dialog, name)->viewport());
    // The viewports are watched because they, not the views, receive the paint events.
    views.append(child<QTableWidget>(&dialog, "tblSummary")->viewport());
    PaintWatch painted(views);

    RawSqlite raw(c.databasePath);
    // The rules are read once and used for every period.
    const sk::db::VisitorRules rules = sk::db::readVisitorRules();
    // The file's data ends on 2024-12-31: its last twelve months, and all of it.
    const struct {
        const char* metric;
        QDate from;
        QDate to;
    } periods[] = {
        {"statistics.12_months", QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {"statistics.all", QDate(2015, 1, 1), QDate(2024, 12, 31)},
    };
    for (const auto& p : periods) {
        // The same aggregate queries straight through SQLite, plan and all.
        const std::string first = p.from.toString(Qt::ISODate).toStdString();
        const std::string last = p.to.toString(Qt::ISODate).toStdString();
        // The two aggregate queries, with the period's ISO dates as parameters.
        const auto rawQueries = [&] {
            const auto start = Clock::now();
            raw.rows(sk::db::statsql::hoursFromSummary().toStdString(), {first, last});
            raw.rows(sk::db::statsql::suitesAndPlates().toStdString(), {first, last});
            return millisecondsSince(start);
        };
        // The operator's wait: the period changed until the table and every chart are painted.
        measure(std::string(p.metric) + ".wait", c.policy, [&] {
            painted.reset();
            const auto start = Clock::now();
            dialog.setPeriod(p.from, p.to);
            // Waits up to 50 ms at a time for events, until the table and all four charts have
            // painted.
            while (!painted.allPainted())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            return millisecondsSince(start);
        });
        // The dialog's figures after the last wait must count some visits.
        if (dialog.statistics().figures().visits <= 0)
            fail("no visits in the period");
        printValue(p.metric, "visits", double(dialog.statistics().figures().visits));
        // The figures alone, beside the raw queries.
        measure(
            p.metric, c.policy,
            [&] {
                const auto start = Clock::now();
                // A connection of its own each run, opened and closed inside the timing.
                const std::shared_ptr<sk::Connection> connection = sk::db::openDataFile();
                {
                    sk::ReadTransaction reading(connection);
                    sk::db::visitorFigures(*connection, p.from, p.to);
                }
                connection->close();
                return millisecondsSince(start);
            },
            rawQueries);
        // The limits are measured only when the building has at least one.
        if (!rules.anyLimit())
            continue;
        // With the building's limits, the reading goes back as far as their windows reach and
        // counts the plates over them; raw SQLite reads the same rows.
        const std::string counted =
            sk::db::firstDayCounted(rules, p.from).toString(Qt::ISODate).toStdString();
        std::optional<qint64> over;
        measure(
            std::string(p.metric) + ".limits", c.policy,
            [&] {
                const auto start = Clock::now();
                const std::shared_ptr<sk::Connection> connection = sk::db::openDataFile();
                {
                    sk::ReadTransaction reading(connection);
                    over = sk::db::visitorFigures(*connection, p.from, p.to, rules).platesOverLimit;
                }
                connection->close();
                return millisecondsSince(start);
            },
            [&] {
                const auto start = Clock::now();
                raw.rows(sk::db::statsql::hoursFromSummary().toStdString(), {first, last});
                // The second query starts at firstDayCounted, which lies before the period when
                // the limits' windows reach back.
                raw.rows(sk::db::statsql::suitesAndPlates().toStdString(), {counted, last});
                return millisecondsSince(start);
            });
        // The count checked once against the visitor rules' own, a reading of its own.
        const std::shared_ptr<sk::Connection> connection = sk::db::openDataFile();
        // The count from the figures must equal the rules' own count over the same period.
        if (!over || *over != sk::db::countPlatesOverLimit(*connection, rules, p.from, p.to))
            fail("the plates over a limit differ from the visitor rules' count");
        connection->close();
        printValue(p.metric, "plates_over_limit", double(*over));
    }
    dialog.reject();
}

// The search alone against the plainest way to do its work, in a process of its own: the
// scan's copy of the plates would count in Find Vehicle's peak memory.
void findVehicleScan(Context& c)
{
    // The plates are loaded once, and the database is closed before any searching.
    sk::db::openConnection();
    const sk::vehicles::VehicleFinder finder = sk::vehicles::loadVehicles(sk::db::dbConnection);
    sk::db::CloseDatabase();
    const LinearScan scan(finder);
    const std::vector<Typed> typed = typedPlates(c);
    const QStringList keys = keystrokes(typed);
    constexpr int kRows = 200;

    // Each key as the search sees it, against the scan; both give the same rows.
    for (const QString& key : keys)
        sameResults(finder.find(key, kRows), scan.find(key, kRows), key);
    // Each typed text must bring up its plate with the expected kind. An empty plate, the miss,
    // passes without a match.
    for (const Typed& t : typed) {
        const sk::vehicles::Found found = finder.find(t.text, kRows);
        bool shown = t.plate.isEmpty();
        for (const sk::vehicles::Match& m : found.rows)
            shown = shown || (finder.vehicle(m.vehicle).plate == t.plate && m.kind == t.kind);
        if (!shown)
            fail("\"" + t.text.toStdString() + "\" did not bring up " + t.plate.toStdString());
    }
    // Each side takes the keys of the session in turn.
    auto typing = [&](const auto& searcher, qsizetype& next) {
        // next is kept per side, so each side walks the keys from the start on its own.
        return [&] {
            const QString& key = keys[next++ % keys.size()];
            const auto start = Clock::now();
            const sk::vehicles::Found found = searcher.find(key, kRows);
            const double ms = millisecondsSince(start);
            if (found.rows.size() > size_t(kRows))
                fail("too many rows");
            return ms;
        };
    };
    qsizetype next = 0;
    qsizetype nextScanned = 0;
    measure("find_vehicle.key", c.policy, typing(finder, next), typing(scan, nextScanned));
    // The slowest key of the typing, each key's own median.
    double slowest = 0;
    double slowestScan = 0;
    for (const QString& key : keys) {
        std::vector<double> own;
        std::vector<double> scanned;
        // Nine timings per key for each side, or one in quick mode. Each key's median is taken,
        // and the largest of those medians is printed.
        for (int i = 0; i < (c.quick ? 1 : 9); ++i) {
            // timedCheck is used here for its timing.
            own.push_back(timedCheck([&] { return finder.find(key, kRows).more >= 0; }, "find"));
            scanned.push_back(timedCheck([&] { return scan.find(key, kRows).more >= 0; }, "scan"));
        }
        slowest = std::max(slowest, summarize(own).median);
        slowestScan = std::max(slowestScan, summarize(scanned).median);
    }
    printValue("find_vehicle.key", "slowest_ms", slowest);
    printValue("find_vehicle.key", "slowest_scan_ms", slowestScan);
    printValue("find_vehicle.key", "keys", double(keys.size()));
}

// ---- 12. The visitor plate summary --------------------------------------------------------

// A copy of the data file as a build before the summary made it: when the file has the
// summary already (made by this build's generator), it is taken out of the copy.
QString earlierBuildsFile(const Context& c, const QString& copy)
{
    // Any earlier copy is removed first, since QFile::copy does not overwrite.
    QFile::remove(copy);
    if (!QFile::copy(q(c.dataFile), copy))
        fail("cannot copy the generated file");
    // When the copy counts as current, each summary object is dropped: an entry "table t" becomes
    // "DROP TABLE IF EXISTS t;". After that the copy must count as an earlier build.
    if (!earlierBuild(copy.toStdString())) {
        QString drop;
        for (const QString& object : sk::db::visitorPlateObjects()) {
            const qsizetype blank = object.indexOf(u' ');
            drop += QStringLiteral("DROP %1 IF EXISTS %2;")
                        .arg(object.left(blank).toUpper(), object.mid(blank + 1));
        }
        sqlite3* handle = nullptr;
        const bool dropped =
            sqlite3_open(QFile::encodeName(copy).constData(), &handle) == SQLITE_OK &&
            sqlite3_exec(handle, drop.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        // Closed whether the open or the drop succeeded.
        sqlite3_close(handle);
        if (!dropped || !earlierBuild(copy.toStdString()))
            fail("cannot take the summary out of a copy");
    }
    return copy;
}

void plateSummary(Context& c)
{
    const QString database = QString::fromStdString(c.databasePath);
    const QString earlier = earlierBuildsFile(c, database + QStringLiteral(".earlier"));
    // Each upgrade run copies the whole file, so there are few repetitions, no minimum time and no
    // warm-up.
    RepeatPolicy once = c.policy;
    once.minReps = c.quick ? 1 : 3;
    once.maxReps = c.quick ? 1 : 5;
    once.minSeconds = 0;
    once.warmups = 0;
    // The first opening of a file made by an earlier build: every plate summed up and
    // stored, in one transaction.
    measure("plate_summary.upgrade", once, [&] {
        // The database is closed and the file replaced by the earlier build's copy before every
        // run, so each opening is a first opening.
        sk::db::CloseDatabase();
        QFile::remove(database);
        if (!QFile::copy(earlier, database))
            fail("cannot copy the file of an earlier build");
        const auto start = Clock::now();
        sk::db::openConnection();
        const double ms = millisecondsSince(start);
        // The upgrade counts as done when nothing is missing any more.
        const bool upgraded = sk::db::missingUpgrades(*sk::db::dbConnection).isEmpty();
        sk::db::CloseDatabase();
        if (!upgraded)
            fail("the first opening did not add the summary");
        return ms;
    });
    // What the summary's triggers add to a visit's insert: the same raw insert into the
    // file of the earlier build and into the one just upgraded.
    {
        RawSqlite withTriggers(c.databasePath);
        RawSqlite without(earlier.toStdString());
        int n = 0;
        auto insert = [&](RawSqlite& raw) {
            // Plates cycle through "TRG 1" to "TRG 499" and "TRG 0", so each insert's plate is one
            // of 500.
            const std::string plate = "TRG " + std::to_string(++n % 500);
            const auto start = Clock::now();
            raw.insertVisitor({"2025-01-15", "14:05:00", "1204", plate, "Grey", "Mazda", "No"});
            return millisecondsSince(start);
        };
        measure(
            "plate_summary.insert", c.policy, [&] { return insert(withTriggers); },
            [&] { return insert(without); });
        // The triggers' own work, apart from the wait for the disk: a thousand inserts in
        // one transaction, per insert.
        constexpr int kBatch = 1000;
        auto batch = [&](RawSqlite& raw) {
            const auto start = Clock::now();
            // One transaction for the batch, so the disk is waited for once per thousand inserts.
            raw.execute("BEGIN");
            for (int i = 0; i < kBatch; ++i) {
                const std::string plate = "TRG " + std::to_string(++n % 500);
                raw.insertVisitor({"2025-01-15", "14:05:00", "1204", plate, "Grey", "Mazda", "No"});
            }
            raw.execute("COMMIT");
            // Per insert: the batch's time divided by kBatch.
            return millisecondsSince(start) / kBatch;
        };
        measure(
            "plate_summary.insert_batch", c.policy, [&] { return batch(withTriggers); },
            [&] { return batch(without); });
    }
    QFile::remove(earlier);
}

// ---- 13. Visitor rules ---------------------------------------------------------------------

void visitorRules(Context& c)
{
    namespace db = sk::db;
    // The generated visits end on this day: it is "today" throughout.
    const QDate today(2024, 12, 31);
    // Stored in the building settings before anything else, so the program side reads these rules.
    const db::VisitorRules rules{3, 7, 42};
    {
        db::BuildingSettings settings = db::BuildingSettings::read();
        db::storeVisitorRules(settings, rules);
        settings.save();
    }
    RawSqlite raw(c.databasePath);
    auto iso = [](const QDate& date) { return date.toString(Qt::ISODate).toStdString(); };

    // The notice's work when the plate box is left: the plate over both limits, a tenant's
    // plate, and a plate nobody has seen.
    const struct {
        const char* metric;
        const char* infoKey;
        bool notice;
    } plates[] = {
        {"visitor_rules.notice.hot", "hot_plate", true},
        {"visitor_rules.notice.tenant", "tenant_primary_plate", true},
        {"visitor_rules.notice.miss", "miss_plate", false},
    };
    const std::string datesSql = db::rulesSql::spellingDates().toStdString();
    const std::string tenantsSql = db::rulesSql::tenantVehicleCandidates().toStdString();
    for (const auto& k : plates) {
        const QString plate = q(c.value(k.infoKey));
        const QString key = sk::plates::plateKey(plate);
        std::vector<std::string> tenantParameters;
        // The tenant parameters the program derives from the key, passed to the raw side as texts.
        for (const QString& parameter : db::rulesSql::tenantVehicleParameters(key))
            tenantParameters.push_back(parameter.toStdString());
        measure(
            k.metric, c.policy,
            [&] {
                return timedCheck(
                    [&] {
                        // A notice is expected for the hot plate and the tenant's plate, and none
                        // for the miss.
                        return db::plateNotice(plate, today, db::NoticeFor::VisitBeingLogged)
                                   .isEmpty() != k.notice;
                    },
                    std::string(k.metric) + ": wrong notice");
            },
            [&] {
                const auto start = Clock::now();
                // The window starts kYearDays - 1 days before today, so it spans kYearDays days
                // including today.
                raw.plateNotice(key.toStdString(), iso(today.addDays(1 - db::kYearDays)),
                                iso(today), datesSql, tenantsSql, tenantParameters);
                return millisecondsSince(start);
            });
    }

    // Add Visitor: the plate box left to the notice painted.
    {
        frmVisitorParkingAdd dialog;
        dialog.load();
        dialog.show();
        dialog.activateWindow();
        // The dialog is made the active window before focus is moved between boxes, trying up to
        // 100 times.
        for (int i = 0; i < 100 && QApplication::activeWindow() != &dialog; ++i)
            settle();
        if (QApplication::activeWindow() != &dialog)
            fail("Add Visitor did not become the active window");
        child<QDateEdit>(&dialog, "dtpVisitorParkingDate")->setDate(today);
        auto* plateBox = child<QLineEdit>(&dialog, "txtVisitorParkingVehPlateNo");
        auto* colour = child<QLineEdit>(&dialog, "txtVisitorParkingVehColor");
        auto* notice = child<QLabel>(&dialog, "lblPlateNotice");
        plateBox->setText(q(c.value("hot_plate")));
        measure("visitor_rules.notice.wait", c.policy, [&] {
            // Focus goes back into the plate box untimed. Then the move to the colour box is
            // timed, with its paint.
            plateBox->setFocus(Qt::TabFocusReason);
            settle();
            const auto start = Clock::now();
            colour->setFocus(Qt::TabFocusReason);
            settle();
            const double ms = millisecondsSince(start);
            // The notice must be visible and start with "Over the ".
            if (!notice->isVisible() || !notice->text().startsWith(QLatin1String("Over the ")))
                fail("Add Visitor showed no notice for the hot plate");
            return ms;
        });
        dialog.reject();
    }

    // The report's rows as of today, then the command to its first page shown.
    const std::string yearStart = iso(today.addDays(1 - db::kYearDays));
    const std::string visitsSql = db::rulesSql::visitsBetween().toStdString();
    size_t listed = 0;
    measure(
        "visitor_rules.report", c.policy,
        [&] {
            const auto start = Clock::now();
            const auto connection = db::openDataFile();
            // The listing as of today, for today. An empty listing fails the scenario.
            listed = db::platesOverLimit(*connection, rules, today, today).size();
            const double ms = millisecondsSince(start);
            if (listed == 0)
                fail("the over-limit listing is empty");
            return ms;
        },
        [&] {
            const auto start = Clock::now();
            // The raw side reads every visit in the year window by the program's statement.
            raw.visitsBetween(visitsSql, yearStart, iso(today));
            return millisecondsSince(start);
        });
    printValue("visitor_rules.report", "plates", double(listed));
    measure("visitor_rules.report.wait", c.policy, [&] {
        const auto start = Clock::now();
        // The command until the preview has painted. A visible preview must exist afterwards.
        sk::commands::showOverLimitReport(nullptr, today);
        settle();
        const double ms = millisecondsSince(start);
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown |= qobject_cast<sk::report::PreviewWindow*>(w) && w->isVisible();
        if (!shown)
            fail("the over-limit report was not shown");
        closeReportWindows();
        return ms;
    });

    // The count over a period, as the statistics ask for it: the last 12 months, and all ten
    // years; each reads the year before its period too.
    const struct {
        const char* metric;
        QDate from;
    } periods[] = {
        {"visitor_rules.count_12_months", QDate(2024, 1, 1)},
        {"visitor_rules.count_all", QDate(2015, 1, 1)},
    };
    for (const auto& p : periods) {
        int count = 0;
        measure(
            p.metric, c.policy,
            [&] {
                const auto start = Clock::now();
                const auto connection = db::openDataFile();
                count = db::countPlatesOverLimit(*connection, rules, p.from, today);
                return millisecondsSince(start);
            },
            [&] {
                const auto start = Clock::now();
                // Reads from kYearDays - 1 days before the period's start, as the count reads the
                // year before its period.
                raw.visitsBetween(visitsSql, iso(p.from.addDays(1 - db::kYearDays)), iso(today));
                return millisecondsSince(start);
            });
        printValue(p.metric, "plates", count);
    }
}

} // namespace

namespace {
// Opened as the program opens it, without its upgrade.
std::unique_ptr<sk::Connection> openWithoutUpgrade(const std::string& dataFile, bool readOnly)
{
    // Opened with the required schema set but without the upgrade, so what is missing can be
    // examined.
    auto connection = std::make_unique<sk::Connection>();
    connection->setConnectionString(QStringLiteral("Data Source=") + q(dataFile));
    connection->setRequiredSchema(sk::db::requiredSchema());
    connection->setReadOnly(readOnly);
    connection->open();
    return connection;
}
} // namespace

// True when the file lacks something this build adds.
bool earlierBuild(const std::string& dataFile)
{
    const auto connection = openWithoutUpgrade(dataFile, true);
    return !sk::db::missingUpgrades(*connection).isEmpty();
}

// True when the program opening this file would change it: something is missing, or a VisitorPlate
// row has no PlateKey.
bool programWouldWrite(const std::string& dataFile)
{
    const auto connection = openWithoutUpgrade(dataFile, true);
    if (!sk::db::missingUpgrades(*connection).isEmpty())
        return true;
    sk::Query unkeyed(*connection, QStringLiteral("SELECT 1 FROM VisitorPlate "
                                                  "WHERE PlateKey IS NULL LIMIT 1"));
    return unkeyed.next();
}

// Opens read-write and upgrades. It fails if anything is still missing, then fills in the plate
// keys.
void upgrade(const std::string& dataFile)
{
    const auto connection = openWithoutUpgrade(dataFile, false);
    sk::db::upgradeSchema(*connection);
    if (!sk::db::missingUpgrades(*connection).isEmpty())
        fail("could not add what this build adds to " + dataFile);
    sk::db::fillPlateKeys(*connection);
}

// A missing key fails the scenario instead of returning empty text.
const std::string& Context::value(const std::string& key) const
{
    const auto it = info.find(key);
    if (it == info.end())
        fail("the data file's .info has no " + key);
    return it->second;
}

const std::vector<Scenario>& scenarios()
{
    // Built once. findScenario looks entries up by their first field.
    static const std::vector<Scenario> list = {
        {"startup", "Program start", startup, false},
        {"browse", "Tenant browser", browse, false},
        {"tenant_search", "Tenant search", tenantSearch, false},
        {"plate_registered", "IsPlateRegistered", plateRegistered, false},
        {"visitor_search", "Visitor search", visitorSearch, false},
        {"tenant_report", "Tenant Report", tenantReport, false},
        {"adding", "Adding a tenant and a visitor", adding, true},
        {"backup", "Backup", backup, false},
        {"backup_background", "Automatic backup in the background", backgroundBackup, true},
        {"transfer", "Export and import", transfer, false},
        {"find_vehicle", "Find Vehicle", findVehicle, false},
        {"find_vehicle_scan", "Find Vehicle's search and a linear scan", findVehicleScan, false},
        {"plate_summary", "The visitor plate summary", plateSummary, true, true},
        {"statistics", "Visitor Statistics", statistics, false},
        {"visitor_rules", "Visitor rules: the notice and the over-limit report", visitorRules,
         true},
    };
    return list;
}

// A linear search by name. An unknown name gives nullptr.
const Scenario* findScenario(const std::string& name)
{
    for (const Scenario& s : scenarios()) {
        if (name == s.name)
            return &s;
    }
    return nullptr;
}

// Starts the program as it starts normally, with FirstPaint timing the notice and the main window.
int startupChild(int argc, char* argv[])
{
    QString folder;
    // Scans the arguments from index 2 for --folder and its value; the last one given wins.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--folder")
            folder = QString::fromLocal8Bit(argv[i + 1]);
    }
    // As main.cpp does; the data file's folder stands in for the executable's.
    QApplication app(argc, argv);
    sk::setApplicationFolderForTesting(folder);
    sk::setApplicationBaseNameForTesting(QStringLiteral("Stallkeeper"));
    FirstPaint watcher;
    long long answeredAt = 0;
    // The notice's first paint queues OK for the next turn of the event loop and notes when it was
    // answered.
    watcher.watch("frmQuickStart", [&answeredAt](QWidget* notice) {
        // Answered at once, as if the operator pressed OK.
        QTimer::singleShot(0, notice, [&answeredAt, notice] {
            answeredAt = monotonicNs();
            click(notice, "cmdOK");
        });
    });
    // The main window's first paint closes it on the next turn of the event loop.
    watcher.watch("frmMain", [](QWidget* window) {
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    app.installEventFilter(&watcher);
    sk::prepareApplication(app);
    const int rc = sk::runApplication(app);
    // A window that never painted prints 0, which startOnce checks against whether a notice was
    // expected.
    std::printf("SHOWN %lld %lld %lld\n", watcher.at("frmQuickStart"), answeredAt,
                watcher.at("frmMain"));
    return rc;
}

} // namespace bench
