// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline: the smallest Qt Widgets program with a window, one label on a
// plain QWidget, with Qt's default style and font. Given WIDTH HEIGHT, the
// window has that size, so that it is compared with a program's window of
// the same size: the image Qt keeps of a window grows with it.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Прывітанне!"), &window));
    if (argc >= 3) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        window.resize(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    }
    window.show();
    return app.exec();
}
