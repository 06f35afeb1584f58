#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace sk {

// The image list of the main window: 32 x 32 pictures keyed "SearchVisitor",
// "AddVisitor", "Tenant" and "GetHelp", and for the buttons only Customize offers,
// "RestoreData", "Options", "FindVehicle", "Import", "Export" and "OverLimitReport"; drawn by
// the program itself.
QStringList toolbarPictureKeys();
QPixmap toolbarPicture(const QString& key);
// The program's icon: a parking sign.
QPixmap applicationPicture(int size = 32);
QIcon applicationIcon();

} // namespace sk
