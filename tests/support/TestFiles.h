#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sk::test {

// The same bytes for the same seed, so a failing run can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed);
// False when any byte did not reach the file (a full disk shows at the flush).
bool writeFile(const QString& path, const QByteArray& bytes);
// "<unreadable>" when the file cannot be read, so that it never equals what a test expects.
QByteArray readFile(const QString& path);
// Every entry of the folder, hidden ones too, by name.
QStringList folderEntries(const QString& folder);
// The seed of a test that picks at random: SK_TEST_SEED when set, so that a failing run can
// be repeated, else a new one. Printed either way.
quint32 testSeed();

} // namespace sk::test
