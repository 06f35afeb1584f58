#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace sk {

// The image list of the main window: 32 x 32 pictures keyed "SearchVisitor",
// "AddVisitor", "Tenant" and "GetHelp", drawn by the program itself. toolbarPicture() also
// draws "FindVehicle", for a button only the Customize dialog offers.
QStringList toolbarPictureKeys();
QPixmap toolbarPicture(const QString& key);
// The program's icon: a parking sign.
QPixmap applicationPicture(int size = 32);
QIcon applicationIcon();

} // namespace sk
