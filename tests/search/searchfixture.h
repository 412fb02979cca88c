#pragma once

#include "catalogue/catalogue.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

// The widget tests and the disk search's queued reports need an application object.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_search";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// A real catalogue file in a temporary folder, with photo index rows written straight
// into AuxThumb.
class SearchCatalogueTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
    }

    QSqlDatabase db() const { return mCatalogue.database(); }

    // One row; columns missing from the map stay NULL.
    void addPhoto(const QString& file, const QVariantMap& exif,
                  const QString& folder = QStringLiteral("/fotos"))
    {
        QStringList columns{QStringLiteral("path"), QStringLiteral("file")};
        QVariantList values{folder, file};
        for (auto it = exif.cbegin(); it != exif.cend(); ++it) {
            columns << QStringLiteral("EXIF_") + it.key();
            values << it.value();
        }
        QSqlQuery query(db());
        ASSERT_TRUE(
            query.prepare(QStringLiteral("INSERT INTO AuxThumb (%1) VALUES (%2)")
                              .arg(columns.join(u','),
                                   QStringList(columns.size(), QStringLiteral("?")).join(u','))))
            << query.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    vevez::Catalogue mCatalogue;
};
