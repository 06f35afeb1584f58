#pragma once

#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QWidget;

// The screens' side of CSV files: choosing them and writing them, with failures told to the
// operator.
namespace sk::forms {

// The folder CSV files are offered in first: the operator's documents.
QString csvFolder();

// The Save dialog for a CSV file, "CSV files (*.csv)", asking before it replaces a file.
// Nothing when the operator cancels.
std::optional<QString> chooseCsvToSave(QWidget* parent, const QString& title,
                                       const QString& fileName);

// Writes the file through `write`, which returns how many rows it wrote, whole or not at
// all: a failure leaves no half file and an older file of that name as it was. Then tells
// the operator how many `what`s ("tenant", "visit") went to the file, or why none did.
// The row count, or nothing when it failed.
std::optional<qint64> writeCsvFile(QWidget* parent, const QString& path, const QString& what,
                                   const std::function<qint64(QIODevice&)>& write);

// Chooses a file and writes it: the export commands.
void exportCsv(QWidget* parent, const QString& title, const QString& fileName, const QString& what,
               const std::function<qint64(QIODevice&)>& write);

} // namespace sk::forms
