// Saves the program's icon as a PNG for the desktop's menu: sk_makeicon <file.png> [size]
#include "app/AppIcons.h"

#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [size]\n", argv[0]);
        return 2;
    }
    // Drawing needs a GUI application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 256;
    if (size <= 0) {
        std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[2]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!sk::applicationPicture(size).save(path, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
