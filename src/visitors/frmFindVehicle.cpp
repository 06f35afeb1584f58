#include "visitors/frmFindVehicle.h"

#include "data/Database.h"
#include "data/Vehicles.h"
#include "forms/ErrorReport.h"
#include "visitors/VehicleResultsModel.h"

#include "ui_frmFindVehicle.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSemaphore>
#include <QThreadPool>

namespace db = sk::db;

namespace {
constexpr int kShownRows = 200;
constexpr int kVisibleRows = 12;

// One thread reads for every Find Vehicle: a thread of its own each time may be given a
// memory pool of its own, and each reading would then leave the plates' worth of memory
// behind instead of using what the one before gave back.
QThreadPool& reader()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}
} // namespace

// What the reading hands over; the dialog looks at it only once `done` has been released.
struct frmFindVehicle::Reading {
    std::shared_ptr<sk::Connection> connection;
    std::optional<sk::vehicles::VehicleFinder> finder;
    std::optional<sk::DbError> error;
    QSemaphore done;
};

frmFindVehicle::frmFindVehicle(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmFindVehicle>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setUpGrid();

    connect(ui->txtPlate, &QLineEdit::textChanged, this, &frmFindVehicle::search);
    connect(ui->grdVehicles, &QTableView::doubleClicked, this, &frmFindVehicle::open);
    connect(ui->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Up and Down move through the results while the typing goes on.
    ui->txtPlate->installEventFilter(this);
    ui->txtPlate->setFocus();
}

frmFindVehicle::~frmFindVehicle()
{
    // The reading tells this dialog when it is done: it must not outlive it.
    if (m_reading)
        m_reading->done.acquire();
}

void frmFindVehicle::setUpGrid()
{
    m_results = new VehicleResultsModel(this);
    QTableView* grid = ui->grdVehicles;
    grid->setModel(m_results);

    // Widths for what the columns usually hold, set once: measuring 200 rows at every key
    // would cost more than the search.
    const QFontMetrics metrics(grid->font());
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const char* const samples[] = {"WWW WWW WW", "Look-alike", "Wwwwwwwwwww, Wwwwwwww", "WWWWW",
                                   "WWWWWW",     "99999",      "September 30, 2024"};
    const int padding = metrics.horizontalAdvance(QLatin1Char('W'));
    int total = 0;
    for (int column = 0; column < VehicleResultsModel::Columns; ++column) {
        const int width =
            qMax(metrics.horizontalAdvance(QLatin1String(samples[column])),
                 metrics.horizontalAdvance(
                     m_results->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())) +
            padding;
        header->resizeSection(column, width);
        total += width;
    }
    QHeaderView* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(metrics.height() + 6);
    grid->setMinimumSize(total + 2 * grid->frameWidth() + padding * 2,
                         header->sizeHint().height() + kVisibleRows * rows->defaultSectionSize() +
                             2 * grid->frameWidth());
}

bool frmFindVehicle::load()
{
    // Opened here, so that a missing or foreign file is told before anything is shown. Not
    // the shared connection: the reading must not touch what other screens rely on.
    auto reading = std::make_shared<Reading>();
    try {
        reading->connection = db::openDataFile();
    } catch (const sk::DbError& error) {
        sk::forms::ReportDatabaseError(error);
        return false;
    }
    m_reading = reading;
    ui->lblMore->setText(QStringLiteral("Reading the plates..."));
    reader().start([reading, this] {
        try {
            reading->finder = sk::vehicles::loadVehicles(reading->connection);
        } catch (const sk::DbError& error) {
            reading->error = error;
        }
        reading->connection->close();
        QMetaObject::invokeMethod(this, &frmFindVehicle::loaded, Qt::QueuedConnection);
        reading->done.release();
    });
    return true;
}

void frmFindVehicle::waitUntilLoaded()
{
    loaded();
}

void frmFindVehicle::loaded()
{
    if (!m_reading)
        return;
    m_reading->done.acquire();
    const std::shared_ptr<Reading> reading = std::move(m_reading);
    if (reading->error) {
        ui->lblMore->clear();
        sk::forms::ReportDatabaseError(*reading->error);
        reject();
        return;
    }
    m_finder = std::move(*reading->finder);
    m_loaded = true;
    search();
}

void frmFindVehicle::search()
{
    if (!m_loaded)
        return; // searched when the plates are in

    const QString typed = ui->txtPlate->text();
    m_results->show(&m_finder, m_finder.find(typed, kShownRows));
    if (m_results->rowCount() > 0)
        ui->grdVehicles->setCurrentIndex(m_results->index(0, 0));
    ui->grdVehicles->scrollToTop();

    QString line;
    if (m_results->more() > 0)
        line = QStringLiteral("%1 more matched: type more of the plate to narrow the list.")
                   .arg(QLocale().toString(qlonglong(m_results->more())));
    else if (m_results->rowCount() == 0 && sk::vehicles::platePattern(typed).exact.size() >=
                                               size_t(sk::vehicles::VehicleFinder::kMinimumTyped))
        line = QStringLiteral("No vehicle matched.");
    ui->lblMore->setText(line);
}

void frmFindVehicle::open(const QModelIndex& index)
{
    const sk::vehicles::Vehicle* vehicle = m_results->vehicle(index.row());
    if (!vehicle)
        return;
    m_chosen = ChosenVehicle{vehicle->plate, vehicle->tenant >= 0};
    accept();
}

void frmFindVehicle::keyPressEvent(QKeyEvent* event)
{
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        if (focusWidget() == ui->cmdClose)
            ui->cmdClose->click();
        else
            open(ui->grdVehicles->currentIndex());
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

bool frmFindVehicle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->txtPlate && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        if (step != 0 && m_results->rowCount() > 0) {
            const int row =
                qBound(0, ui->grdVehicles->currentIndex().row() + step, m_results->rowCount() - 1);
            ui->grdVehicles->setCurrentIndex(m_results->index(row, 0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
