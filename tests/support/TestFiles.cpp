/*
 * Small file helpers for tests: random bytes that repeat for a given seed, a whole-file write and
 * read whose failures can be told apart from real content, a sorted listing of a folder, and the
 * run's seed, which is taken from SK_TEST_SEED or drawn fresh and printed either way.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace sk::test {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Uninitialized skips zero-filling, since the loop overwrites every byte; bounded(256) yields
    // 0 to 255, each cast to char.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The && chain stops at the first failure: a file that does not open is never written, and a
    // short write skips the flush.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

quint32 testSeed()
{
    const quint32 seed = qEnvironmentVariableIsSet("SK_TEST_SEED")
                             ? quint32(qEnvironmentVariableIntValue("SK_TEST_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (set SK_TEST_SEED to repeat)", seed);
    return seed;
}

} // namespace sk::test
