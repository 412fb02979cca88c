/*
 * Helpers for the listing tests: they copy writable fixtures, drive a FolderListing through one
 * whole run inside a local event loop, and read the AuxThumb rows back from the catalogue's
 * database. RunListing is the core. It connects to started, cellsReady, progress and finished,
 * checks with gtest expectations that they arrive in that order, and returns a ListingRun snapshot
 * that includes how many decodes the listing's decode observer saw. IndexRows and DuplicateKeys
 * then query the table the listing writes, so tests can compare cells against stored rows.
 */
#pragma once

#include "browse/folderlisting.h"
#include "catalogue/catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

// Runs folder listings to their end and reads the photo index back, for the listing tests.

inline QString FixturePath(const QString& name)
{
    // VEVEZ_FIXTURES_DIR must expand to a string literal, because it is joined to "/" by literal
    // concatenation at compile time.
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + name;
}

inline void CopyFixture(const QString& name, const QString& destination)
{
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier case is
    // removed first.
    QFile::remove(destination);
    // On failure this returns from CopyFixture at once and names the fixture that could not be
    // copied.
    ASSERT_TRUE(QFile::copy(FixturePath(name), destination)) << name.toStdString();
    // Fixtures are read-only; tests touch and rewrite their copies.
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
}

// Everything one RunListing call observed; the fields stay at their defaults for signals that
// never arrived.
struct ListingRun
{
    bool finished = false;
    bool started = false;
    QString title;
    // Stays -1 if started never fired, which tells "no start" apart from an empty folder.
    int listedCount = -1;
    QList<vevez::ThumbCell> cells;
    // Every position reported by progress, in arrival order; tests read the last one.
    QList<int> progress;
    vevez::ListingResult result;
    // Filled from the shared counter after the run, so it counts decodes during this run only.
    int decodes = 0;
};

// The AuxThumb columns the tests compare, keyed by file name in IndexRows.
struct IndexRow
{
    qint64 aux = 0;
    QString time;
    qint64 size = 0;
    QByteArray thumb;
    QString make;
};

// Every row of AuxThumb for the folder, by file name.
inline std::map<QString, IndexRow> IndexRows(const vevez::Catalogue& catalogue,
                                             const QString& folder)
{
    std::map<QString, IndexRow> rows;
    QSqlQuery q = vevez::RunQuery(catalogue.database(),
                                  QStringLiteral("select file,aux,time,size,thumb,EXIF_Make "
                                                 "from AuxThumb where path=?"),
                                  {folder});
    while (q.next()) {
        // Built by position, so the order here must match the select list above: file is column 0,
        // aux 1, and so on.
        IndexRow row{q.value(1).toLongLong(), q.value(2).toString(), qint64(q.value(3).toDouble()),
                     q.value(4).toByteArray(), q.value(5).toString()};
        // A second row for the same path and file counts as a failure; the later row then replaces
        // the earlier one in the map.
        EXPECT_EQ(rows.count(q.value(0).toString()), 0u)
            << "two rows for " << q.value(0).toString().toStdString();
        rows[q.value(0).toString()] = row;
    }
    return rows;
}

inline int DuplicateKeys(const vevez::Catalogue& catalogue)
{
    QSqlQuery q = vevez::RunQuery(catalogue.database(),
                                  QStringLiteral("select count(*) from (select path,file from "
                                                 "AuxThumb group by path,file having count(*)>1)"));
    // Gives -1 when the query yields no row, so a failed query is not mistaken for zero
    // duplicates.
    return q.next() ? q.value(0).toInt() : -1;
}

// Lists the folder and waits for finished; onStarted/onCells run inside the listing.
inline ListingRun RunListing(vevez::FolderListing& listing, const QString& folder,
                             const std::function<void(ListingRun&)>& onCells = {})
{
    ListingRun run;
    // The counter is held through a shared pointer captured by value, so the observer stored in
    // the listing never points at a local, and increments go through an atomic.
    auto decodes = std::make_shared<std::atomic<int>>(0);
    listing.setDecodeObserver([decodes](const QString&) { ++*decodes; });
    QEventLoop loop;
    // Context object for every connection below: destroying it on return disconnects them all, so
    // a later run on the same listing cannot write into a ListingRun that no longer exists.
    QObject guard;
    QObject::connect(&listing, &vevez::FolderListing::started, &guard,
                     [&](const QString& title, int count) {
                         EXPECT_FALSE(run.started) << "started twice";
                         EXPECT_TRUE(run.cells.isEmpty()) << "cells before started";
                         run.started = true;
                         run.title = title;
                         run.listedCount = count;
                     });
    QObject::connect(&listing, &vevez::FolderListing::cellsReady, &guard,
                     [&](const QList<vevez::ThumbCell>& cells) {
                         EXPECT_FALSE(run.finished) << "cells after finished";
                         run.cells += cells;
                         // Runs inside the slot, which lets a test cancel the listing or delete
                         // the folder partway through.
                         if (onCells)
                             onCells(run);
                     });
    QObject::connect(&listing, &vevez::FolderListing::progress, &guard,
                     [&](int position) { run.progress.append(position); });
    QObject::connect(&listing, &vevez::FolderListing::finished, &guard,
                     [&](const vevez::ListingResult& result) {
                         EXPECT_FALSE(run.finished) << "finished twice";
                         run.finished = true;
                         run.result = result;
                         loop.quit();
                     });
    // The finished signal may already have fired during start, which is why the loop is entered
    // only while run.finished is still false.
    EXPECT_TRUE(listing.start(folder));
    // Safety limit of two minutes: if finished never comes, the loop quits anyway and the check
    // below reports it.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!run.finished)
        loop.exec();
    EXPECT_TRUE(run.finished) << "listing never finished";
    run.decodes = decodes->load();
    // Clears the observer so decodes after this run are not added to a counter nobody reads.
    listing.setDecodeObserver({});
    return run;
}

// The cells' bottomText values in delivery order, used to compare order by name.
inline QStringList BottomTexts(const QList<vevez::ThumbCell>& cells)
{
    QStringList names;
    for (const vevez::ThumbCell& cell : cells)
        names.append(cell.bottomText);
    return names;
}
