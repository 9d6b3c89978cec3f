// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline: the smallest Qt Widgets program with a window, one label on a
// plain QWidget, with Qt's default style and font.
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
    window.show();
    return app.exec();
}
