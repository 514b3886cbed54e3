// Renders the program's SVG icon into square PNG files for the desktop's icon theme:
//   iconpng ICON.svg SIZE OUT.png [SIZE OUT.png ...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Loads the SVG once, then draws it afresh at each requested size, stopping at the first failure,
// so PNGs already written stay on disk. Exit code 2 means bad arguments, 1 a read or write
// failure.
int main(int argc, char** argv) {
    // Must precede the QGuiApplication constructor, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Program name, icon and whole SIZE OUT pairs make argc even: one pair gives 4, a missing OUT
    // gives 5.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: iconpng ICON.svg SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "iconpng: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        // toInt() yields 0 for text that is not a number, so the check below catches that too.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "iconpng: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the icon draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "iconpng: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
