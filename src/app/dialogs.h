#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

// The About window and the tip-of-the-day dialog of the main window.

namespace vevez {

class TFIni : public QDialog
{
    Q_OBJECT
public:
    explicit TFIni(QWidget* parent = nullptr);
    // The settings file whose folder the window names as the home folder.
    void setSettingsFile(const QString& file);

private:
    QLabel* mHome = nullptr;
};

class TJvTip : public QDialog
{
    Q_OBJECT
public:
    TJvTip(const QStringList& tips, QWidget* parent = nullptr);

    // Shows tip number index (wrapping) and remembers it as current.
    void showTip(int index);
    int currentTip() const { return mIndex; }

    QLabel* lbTip = nullptr;
    QPushButton* btSeguinte = nullptr;
    QPushButton* btFechar = nullptr;
    QCheckBox* cbShowOnStart = nullptr;

private:
    QStringList mTips;
    int mIndex = 0;
};

} // namespace vevez
