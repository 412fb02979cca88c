#pragma once

#include "support/tempdir.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QStringList>

// Small real JPEG photos for the slideshow window tests.

inline void EnsureSlideApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_slideshow_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

// Photos of distinct plain colours, w x h, in the folder; returns their full paths.
inline QStringList MakeSlidePhotos(const QString& folder, const QStringList& names, int w = 320,
                                   int h = 200)
{
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::yellow, Qt::magenta};
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < names.size(); ++i) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colours[i % 5]);
        const QString file = QDir(folder).filePath(names[i]);
        image.save(file, "JPEG", 92);
        files.append(file);
    }
    return files;
}
