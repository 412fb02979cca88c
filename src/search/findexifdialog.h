#pragma once

#include "search/exifsearch.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;

// TFFindEXIF, "Pesquisa de fotos por dados EXIF": an initial and a final value for any of
// the 42 EXIF properties, the start folder, the file types and limits of the disk search.
// Accepting it writes PARMS_FIND_EXIF.INI and the settings; the caller then runs the
// search chosen. TFSearchEXIFType asks where to search.

namespace vevez::search {

enum class SearchTarget { Cancel, Disk, Catalogue };

class TFSearchEXIFType : public QDialog
{
    Q_OBJECT

public:
    explicit TFSearchEXIFType(QWidget* parent = nullptr);
    SearchTarget target() const { return mTarget; }

private:
    SearchTarget mTarget = SearchTarget::Cancel;
};

class TFFindEXIF : public QDialog
{
    Q_OBJECT

public:
    // presetRow: 1 to 42 to put presetValue in both cells of that row; -1 for none.
    TFFindEXIF(const QString& settingsFile, const QString& programFolder, int presetRow = -1,
               const QString& presetValue = {}, QWidget* parent = nullptr);

    // Results, valid after the window was accepted.
    SearchTarget target() const { return mTarget; }
    bool includeSubfolders() const { return mSubfoldersChosen; }
    int maximum() const { return mMaximumChosen; }
    QString parametersFile() const;

    // Tests answer the search-type question without a window.
    void setTargetChooser(std::function<SearchTarget()> chooser) { mChooser = std::move(chooser); }

    QTableWidget* grid() const { return mGrid; }

private:
    void btIniciarClick();
    void fail(const QString& message, QWidget* focus, bool paramsPage);
    void writeFlag(const QString& key, bool on);

    QString mSettingsFile;
    QString mProgramFolder;
    QLineEdit* mStartFolder;
    QTabWidget* mPages;
    QTableWidget* mGrid;
    QCheckBox* mJpeg;
    QCheckBox* mTiff;
    QCheckBox* mOrf;
    QCheckBox* mCrw;
    QCheckBox* mNef;
    QCheckBox* mRaf;
    QCheckBox* mSubfolders;
    QCheckBox* mMax;
    QLineEdit* mMaxValue;
    bool mFilling = true;
    SearchTarget mTarget = SearchTarget::Cancel;
    bool mSubfoldersChosen = false;
    int mMaximumChosen = -1;
    std::function<SearchTarget()> mChooser;
};

} // namespace vevez::search
