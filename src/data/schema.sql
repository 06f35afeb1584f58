-- The delivered empty data file as the first builds made it. The build applies this to a new
-- file (tools/sk_makedb), then the data layer's upgrade steps (SchemaUpgrade.h), which add to a
-- file of an earlier build what a later one needs, and installs it beside the executable. The
-- program never creates the file, nor any table or field below.
--
-- Every field is text, NOT NULL with the empty text as default, so that rows read back as
-- texts. The row keys are hidden from the program; AUTOINCREMENT keeps them growing, which
-- is how an open recordset tells its own rows from rows written after it opened.
-- Searched and ordered text columns have case-insensitive indexes: the program compares
-- and orders them ignoring letter case.

PRAGMA user_version = 1;

CREATE TABLE TenantTable (
    RowKey                      INTEGER PRIMARY KEY AUTOINCREMENT,
    TenantSuiteNo               TEXT NOT NULL DEFAULT '' UNIQUE,
    TenantLastName              TEXT NOT NULL DEFAULT '',
    TenantFirstName             TEXT NOT NULL DEFAULT '',
    TenantOtherFirstName        TEXT NOT NULL DEFAULT '',
    TenantOtherLastName         TEXT NOT NULL DEFAULT '',
    TenantPhoneNo               TEXT NOT NULL DEFAULT '',
    TenantSecurityCode          TEXT NOT NULL DEFAULT '',
    TenantComments              TEXT NOT NULL DEFAULT '',
    TenantPrimaryParkStallNo    TEXT NOT NULL DEFAULT '',
    TenantPrimaryParkVehPlateNo TEXT NOT NULL DEFAULT '',
    TenantPrimaryParkVehColor   TEXT NOT NULL DEFAULT '',
    TenantPrimaryParkVehMake    TEXT NOT NULL DEFAULT '',
    TenantPrimaryParkVehYear    TEXT NOT NULL DEFAULT '',
    TenantAltParkStallNo        TEXT NOT NULL DEFAULT '',
    TenantAltParkVehPlateNo     TEXT NOT NULL DEFAULT '',
    TenantAltParkVehColor       TEXT NOT NULL DEFAULT '',
    TenantAltParkVehMake        TEXT NOT NULL DEFAULT '',
    TenantAltParkVehYear        TEXT NOT NULL DEFAULT ''
);

CREATE INDEX TenantByLastName     ON TenantTable (TenantLastName COLLATE NOCASE);
CREATE INDEX TenantBySuite        ON TenantTable (TenantSuiteNo COLLATE NOCASE);
CREATE INDEX TenantByPrimaryStall ON TenantTable (TenantPrimaryParkStallNo COLLATE NOCASE);
CREATE INDEX TenantByPrimaryPlate ON TenantTable (TenantPrimaryParkVehPlateNo COLLATE NOCASE);
CREATE INDEX TenantByAltStall     ON TenantTable (TenantAltParkStallNo COLLATE NOCASE);
CREATE INDEX TenantByAltPlate     ON TenantTable (TenantAltParkVehPlateNo COLLATE NOCASE);

-- Dates as "yyyy-MM-dd" and times as "HH:mm:ss", so that text order is time order.
CREATE TABLE VisitorParking (
    RowKey                   INTEGER PRIMARY KEY AUTOINCREMENT,
    VisitorParkingDate       DATE NOT NULL DEFAULT '',
    VisitorParkingTime       TIME NOT NULL DEFAULT '',
    TenantSuiteNo            TEXT NOT NULL DEFAULT '',
    VisitorParkingVehPlateNo TEXT NOT NULL DEFAULT '',
    VisitorParkingVehColor   TEXT NOT NULL DEFAULT '',
    VisitorParkingVehMake    TEXT NOT NULL DEFAULT '',
    VisitorCitationIssued    TEXT NOT NULL DEFAULT 'No'
                             CHECK (VisitorCitationIssued IN ('Yes', 'No'))
);

CREATE INDEX VisitByDate      ON VisitorParking (VisitorParkingDate COLLATE NOCASE);
CREATE INDEX VisitByPlateDate ON VisitorParking (VisitorParkingVehPlateNo COLLATE NOCASE,
                                                 VisitorParkingDate COLLATE NOCASE);
-- The statistics read a period's suites and plates from this one alone (a file of an earlier
-- build gets it from SchemaUpgrade.cpp, which holds the same text).
CREATE INDEX VisitByDateSuitePlate ON VisitorParking (VisitorParkingDate COLLATE NOCASE,
                                                      TenantSuiteNo, VisitorParkingVehPlateNo);

-- Searches ignore letter case, so no two suites may differ only in case. A data file of an
-- earlier build gets these when the program first opens it for writing (SchemaUpgrade.cpp,
-- which holds the same text).
CREATE TRIGGER TenantSuiteNoUniqueOnInsert BEFORE INSERT ON TenantTable
WHEN EXISTS (SELECT 1 FROM TenantTable
             WHERE TenantSuiteNo = NEW.TenantSuiteNo COLLATE NOCASE
                   AND lower(TenantSuiteNo) = lower(NEW.TenantSuiteNo))
BEGIN
    SELECT RAISE(ABORT, 'UNIQUE constraint failed: TenantTable.TenantSuiteNo');
END;
CREATE TRIGGER TenantSuiteNoUniqueOnUpdate BEFORE UPDATE OF TenantSuiteNo ON TenantTable
WHEN NEW.TenantSuiteNo IS NOT OLD.TenantSuiteNo
     AND EXISTS (SELECT 1 FROM TenantTable
                 WHERE TenantSuiteNo = NEW.TenantSuiteNo COLLATE NOCASE
                       AND lower(TenantSuiteNo) = lower(NEW.TenantSuiteNo)
                       AND rowid <> OLD.rowid)
BEGIN
    SELECT RAISE(ABORT, 'UNIQUE constraint failed: TenantTable.TenantSuiteNo');
END;

-- The building's settings (how many backups are kept, ...): named texts. A data file of an
-- earlier build gets the table when the program first opens it for writing (SchemaUpgrade.cpp).
CREATE TABLE BuildingSettings (
    Name  TEXT NOT NULL PRIMARY KEY,
    Value TEXT NOT NULL
);
