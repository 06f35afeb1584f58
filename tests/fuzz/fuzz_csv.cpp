// The CSV reader on any bytes, and the export's protection and writer on any texts.
// - Reading never crashes; what it reads, written again and read back, is the same values
//   on the same lines' order; records start on growing lines.
// - A file of tenants read from any bytes gives only rows that Add Tenant's rules accept.
// - protect() then unprotect() gives back every text, and nothing protected begins with a
//   formula starter; through the writer and the reader too.
#include "FuzzSupport.h"

#include "data/Csv.h"
#include "data/EntryRules.h"
#include "data/Fields.h"
#include "data/TenantImport.h"

namespace {

void readAnyBytes(QByteArrayView bytes)
{
    const sk::csv::Table table = sk::csv::read(bytes);
    qsizetype line = 0;
    sk::csv::Writer writer;
    for (const sk::csv::Record& record : table.records) {
        SK_FUZZ_CHECK(record.line > line);
        line = record.line;
        SK_FUZZ_CHECK(!record.values.isEmpty());
        for (const QString& value : record.values)
            writer.add(value);
        writer.endRecord();
    }
    if (table.problem)
        SK_FUZZ_CHECK(table.problem->line >= line);
    const sk::csv::Table again = sk::csv::read(writer.data());
    SK_FUZZ_CHECK(!again.problem);
    SK_FUZZ_CHECK(again.records.size() == table.records.size());
    for (qsizetype i = 0; i < table.records.size(); ++i)
        SK_FUZZ_CHECK(again.records[i].values == table.records[i].values);

    const sk::transfer::TenantFile tenants = sk::transfer::readTenantFile(bytes);
    for (const sk::transfer::TenantRow& row : tenants.rows) {
        SK_FUZZ_CHECK(row.values.size() == sk::fields::tenantFields().size());
        const auto& rules = sk::tenantrules::fields();
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const QString& value = row.values[i];
            if (rules[i].treatment == sk::Treatment::YearCheck)
                SK_FUZZ_CHECK(sk::yearAccepted(value));
            // Stored as the box's treatment leaves it: treating it again changes nothing.
            SK_FUZZ_CHECK(sk::applyTreatment(rules[i].treatment, value) == value);
        }
        SK_FUZZ_CHECK(!row.values[0].isEmpty() && !row.values[1].isEmpty());
    }
}

void roundTripTexts(const QString& text)
{
    // Up to eight values, split at U+001F.
    const QStringList values = text.split(QChar(0x1F)).mid(0, 8);
    sk::csv::Writer writer;
    bool wellFormed = true;
    for (const QString& value : values) {
        const QString protectedValue = sk::csv::protect(value);
        SK_FUZZ_CHECK(sk::csv::unprotect(protectedValue) == value);
        SK_FUZZ_CHECK(protectedValue.isEmpty() || !sk::csv::isFormulaStarter(protectedValue[0]));
        SK_FUZZ_CHECK(protectedValue == value || protectedValue == u'\'' + value);
        writer.addProtected(value.toUtf8());
        // An unpaired surrogate has no UTF-8 form: such a text cannot be stored either.
        wellFormed = wellFormed && sk::fuzz::unpairedSurrogates(value).isEmpty();
    }
    writer.endRecord();
    const sk::csv::Table table = sk::csv::read(writer.data());
    SK_FUZZ_CHECK(!table.problem);
    SK_FUZZ_CHECK(table.records.size() == 1);
    if (!wellFormed)
        return;
    QStringList back;
    for (const QString& value : table.records[0].values)
        back.append(sk::csv::unprotect(value));
    SK_FUZZ_CHECK(back == values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 2) == 0)
        readAnyBytes(QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    else
        roundTripTexts(sk::fuzz::text(data, size));
    return 0;
}
