// The editor window on a real photo, offscreen: its commands, their number rules and
// messages, undo and redo, and what the two views show.

#include "apptest.h"
#include "editor/editorbar.h"
#include "editor/editview.h"
#include "editor/effectspanel.h"
#include "editor/tfeditphotos.h"
#include "editorwindow.h"
#include "support/exiftool.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vevez;
using namespace vevez::editor;

class EditorWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        // The fixture is written under "fotos", where the save tests later expect the proposed
        // names.
        mPhoto = write("fotos/IMG_0001.JPG", FixtureBytes("Reagan.jpg"));
        write("home/VEVEZ.INI", "[Sizes]\nViewActualSize=No\n");
        makeWindow(mPhoto);
        // A fatal assertion in SetUp skips the test body, so no test runs on a window without a
        // picture.
        ASSERT_FALSE(w().document().image().isNull());
        // Kept to check that undo brings the picture back exactly.
        mOriginal = w().document().image();
    }

    void makeWindow(const QString& photo)
    {
        // Each dialog and system call is replaced by a lambda that records what it was given in
        // the fixture's members, so tests can check it afterwards.
        EditorServices services;
        services.spillFolder = path("home");
        // The proposed name and filter index are recorded, and mSaveAs is returned as the user's
        // choice. An empty mSaveAs is the cancelled dialog.
        services.chooseSaveFile = [this](QWidget*, const QString& folder, const QString& proposed,
                                         const QStringList&, int* filter) {
            mProposed = QDir(folder).filePath(proposed);
            mFilter = *filter;
            return mSaveAs;
        };
        // Format options are accepted untouched, with no dialog.
        services.formatOptions = [](QWidget*, SaveSettings&) {};
        services.viewer.wallpaperFolder = path("home");
        services.viewer.setWallpaper = [this](const QString& file, QString*) {
            mWallpaper = file;
            return true;
        };
        // Exactly one favourite folder, star 7, which is why the favourites menu holds one entry.
        services.viewer.photoFavouriteFolders = [] {
            return QList<QPair<int, QString>>{{7, QStringLiteral("Viagens")}};
        };
        // Recorded as "star:folder/name", the form the clipboard test compares against.
        services.viewer.addFavourite = [this](int star, const QString& folder, const QString& name,
                                              QString*) {
            mFavourites << QStringLiteral("%1:%2/%3").arg(star).arg(folder, name);
            return true;
        };
        // Messages go into mErrors. Questions go into mQuestions and are answered from the
        // mAnswers queue in order, with No once the queue is empty.
        mWindow = ShowEditorOn(
            services, path("home/VEVEZ.INI"), photo,
            [this](const QString& text) { mErrors << text; },
            [this](const QString& text) {
                mQuestions << text;
                return mAnswers.isEmpty() ? QMessageBox::No : mAnswers.takeFirst();
            });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
    }

    void TearDown() override
    {
        // Closing a changed window asks a question, and No lets it close without saving.
        mAnswers = {QMessageBox::No};
        if (mWindow)
            mWindow->close();
        mWindow.reset();
    }

    TFEditPhotos& w() { return *mWindow; }
    EffectsControls& e() { return w().effects(); }
    QImage image() { return w().document().image(); }
    // Actions are found by object name. A failed ASSERT here ends only this helper, and the test
    // goes on.
    void trigger(const char* name)
    {
        auto* action = w().findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // The message the command gave, and forgets it.
    QString lastError()
    {
        // When no message came this is an empty string, which is what accepted cases expect.
        const QString text = mErrors.isEmpty() ? QString() : mErrors.last();
        mErrors.clear();
        return text;
    }

    QString mPhoto;
    QImage mOriginal;
    // The answer the save dialog gives; empty means cancelled.
    QString mSaveAs;
    QString mProposed;
    int mFilter = -1;
    QStringList mErrors, mQuestions, mFavourites;
    QString mWallpaper;
    // Answers to the coming questions, taken from the front one at a time.
    QList<QMessageBox::StandardButton> mAnswers;
    std::unique_ptr<TFEditPhotos> mWindow;
};

TEST_F(EditorWindowTest, FieldsAreCheckedWithTheirOwnMessages)
{
    const QString bad = QStringLiteral("Parâmetros incorrectos!");
    const struct
    {
        const char* what;
        std::function<void()> run;
        QString message; // empty: accepted and applied
    } cases[] = {
        {"threshold -3",
         [&] {
             // The threshold's limits are -2 and 255. Both are accepted in the cases below, and
             // one past either side is refused.
             e().edThreshold->setText("-3");
             e().btBWThreshold->click();
         },
         bad + "\nO valor devem ser entre -2 e 255"},
        {"threshold 256",
         [&] {
             e().edThreshold->setText("256");
             e().btBWThreshold->click();
         },
         bad + "\nO valor devem ser entre -2 e 255"},
        {"threshold -2",
         [&] {
             e().edThreshold->setText("-2");
             e().btBWThreshold->click();
         },
         {}},
        {"threshold 255",
         [&] {
             e().edThreshold->setText("255");
             e().btBWThreshold->click();
         },
         {}},
        {"gamma text",
         [&] {
             e().edGammaValue->setText("abc");
             e().btGamma->click();
         },
         "Valor Gamma incorrecto!"},
        {"gamma 0",
         [&] {
             e().edGammaValue->setText("0");
             e().btGamma->click();
         },
         "Valor Gamma incorrecto!"},
        {"gamma 1,5",
         [&] {
             // A comma as decimal separator is accepted.
             e().edGammaValue->setText("1,5");
             e().btGamma->click();
         },
         {}},
        {"colours -5",
         [&] {
             e().edNCores->setText("-5");
             e().btNCores->click();
         },
         "Numero de cores inválido!"},
        {"colours text",
         [&] {
             e().edNCores->setText("x");
             e().btNCores->click();
         },
         "Numero de cores inválido!"},
        {"colours 0",
         [&] {
             // Zero colours is accepted; only negatives and text are refused.
             e().edNCores->setText("0");
             e().btNCores->click();
         },
         {}},
        {"edge ratio text",
         [&] {
             e().edPBEDTaxa->setText("a");
             e().btPBEdge->click();
         },
         bad},
        {"edge defaults",
         [&] {
             e().edPBEDTaxa->setText("0,99");
             e().btPBEdge->click();
         },
         {}},
        {"rotation 361",
         [&] {
             w().edGraus->setText("361");
             w().btRotate->click();
         },
         "Indique um valor em graus, entre -360 e 360!"},
        {"rotation 999",
         [&] {
             w().edGraus->setText("999");
             w().btRotate->click();
         },
         "Indique um valor em graus, entre -360 e 360!"},
        {"rotation -360",
         [&] {
             w().edGraus->setText("-360");
             w().btRotate->click();
         },
         {}},
        {"height text",
         [&] {
             w().edResAltura->setText("x");
             w().btResize->click();
         },
         "Valor incorrecto na altura"},
        {"width -1",
         [&] {
             // The height is made valid first, so the message that comes is the width's.
             w().edResAltura->setText("50");
             w().edResLargura->setText("-1");
             w().btResize->click();
         },
         "Valor incorrecto na largura"},
        {"crop without area", [&] { w().btExecCut->click(); }, "Não indicou a área a cortar!"},
        {"enhance 1 sampling 2",
         [&] {
             e().Edit1->setText("2");
             e().Button1->click();
         },
         bad},
    };
    // Cases run in order on one window, so each starts from the picture the previous accepted
    // cases left.
    for (const auto& c : cases) {
        const int before = w().document().undoCount();
        c.run();
        EXPECT_EQ(lastError(), c.message) << c.what;
        // An accepted case adds exactly one undo step, and a refused one adds none.
        EXPECT_EQ(w().document().undoCount(), before + (c.message.isEmpty() ? 1 : 0)) << c.what;
    }
}

TEST_F(EditorWindowTest, OneBarOfTheLeftColumnIsOpenAtATime)
{
    // All three bars start collapsed.
    for (EditorBar* bar : {w().JvXEfeitos, w().JvXSizes, w().JvXSave})
        EXPECT_TRUE(bar->isCollapsed());
    w().JvXEfeitos->header()->click();
    EXPECT_FALSE(w().JvXEfeitos->isCollapsed());
    // Opening a second bar collapses the first.
    w().JvXSave->header()->click();
    EXPECT_TRUE(w().JvXEfeitos->isCollapsed());
    EXPECT_FALSE(w().JvXSave->isCollapsed());
    // Clicking the open bar's header closes it, leaving none open.
    w().JvXSave->header()->click();
    EXPECT_TRUE(w().JvXSave->isCollapsed());
    // Menu entries open their tab in its bar.
    trigger("mnuGamma");
    EXPECT_FALSE(w().JvXEfeitos->isCollapsed());
    EXPECT_EQ(w().PageEfeitos->currentWidget(), e().TSGamma);
    // Cut's entry collapses the effects bar and shows its tab in PageRes.
    trigger("Cortar1");
    EXPECT_TRUE(w().JvXEfeitos->isCollapsed());
    EXPECT_EQ(w().PageRes->currentWidget(), w().TSCut);
}

TEST_F(EditorWindowTest, ResizeKeepsTheProportionAndCropTakesTheSelection)
{
    const QSize size = mOriginal.size();
    EXPECT_EQ(w().edResLargura->text(), QString::number(size.width()));
    EXPECT_EQ(w().edResAltura->text(), QString::number(size.height()));
    // Typed with key clicks, as a user would type, rather than set with setText.
    w().edResAltura->setFocus();
    w().edResAltura->selectAll();
    QTest::keyClicks(w().edResAltura, "100");
    // The width follows the proportion, rounded: a 400×300 photo at height 100 gets width 133.
    const int expectedWidth = int(std::lround(100.0 * size.width() / size.height()));
    EXPECT_EQ(w().edResLargura->text(), QString::number(expectedWidth));
    w().btResize->click();
    EXPECT_EQ(image().size(), QSize(expectedWidth, 100));

    // Checking the box puts the edit view into crop selection.
    w().cbAreaCorte->setChecked(true);
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::CropSelect);
    w().IEViewEdit->setSelection(QRect(10, 20, 30, 40));
    w().btExecCut->click();
    EXPECT_EQ(image().size(), QSize(30, 40));
    EXPECT_TRUE(w().cbAreaCorte->isChecked()); // stays as it was
    EXPECT_TRUE(w().changed());
}

TEST_F(EditorWindowTest, UndoRedoAndTheTwoViews)
{
    trigger("mnuNegativo");
    trigger("mnuCinzentos");
    e().CT_Contraste->setValue(40);
    e().CT_Contraste->setValue(50);
    e().CT_Contraste->setValue(60);
    // Two menu commands and three slider moves make five steps.
    EXPECT_EQ(w().document().undoCount(), 5); // each slider move is one step
    EXPECT_TRUE(w().btUndo->isEnabled());
    EXPECT_FALSE(w().btRedo->isEnabled());
    // Three undos remove the slider steps, leaving negative plus grey.
    for (int i = 0; i < 3; ++i)
        w().btUndoClick();
    const QImage grey = image();
    // Two more reach the photo as loaded, and undo turns off.
    w().btUndoClick();
    w().btUndoClick();
    EXPECT_EQ(image(), mOriginal);
    EXPECT_FALSE(w().btUndo->isEnabled());
    w().btRedoClick();
    w().btRedoClick();
    EXPECT_EQ(image(), grey);
    trigger("mnuEspelhoVertical");
    EXPECT_FALSE(w().btRedo->isEnabled()); // a new change drops the redo steps

    // The toolbar turns both views; the menu's turn only the working one.
    const QSize reference = w().referenceImage().size();
    // From the menu only the working picture turns, so its width and height swap while the
    // reference keeps its own.
    trigger("mnuRodarEsquerda");
    EXPECT_EQ(w().referenceImage().size(), reference);
    EXPECT_EQ(image().size(), reference.transposed());
    // From the toolbar both turn: the working picture returns to the reference's original
    // orientation, and the reference itself is now transposed.
    w().btRotateRightClick();
    EXPECT_EQ(w().referenceImage().size(), reference.transposed());
    // BGR changes nothing but still counts.
    const int steps = w().document().undoCount();
    const QImage before = image();
    e().btRGBOrder->click();
    EXPECT_EQ(image(), before);
    // The step count grows by one but stops at 20.
    EXPECT_EQ(w().document().undoCount(), std::min(20, steps + 1));
}

TEST_F(EditorWindowTest, EqualisationStartsFromThePhotoAsLoaded)
{
    // The negative becomes an undo step, yet equalisation is worked from the loaded photo.
    trigger("mnuNegativo");
    // 256 is past the 0 to 255 range the message gives.
    e().eh_mx[1]->setText("256");
    e().btEquHist->click();
    EXPECT_EQ(lastError(), "Parâmetros incorrectos!\nOs valores devem ser entre 0 e 255");
    EXPECT_EQ(image(), mOriginal); // the negative is gone all the same
    e().eh_mx[1]->setText("255");
    // With valid values it applies to the loaded photo, which then differs from it.
    e().eh_m[0]->setText("0");
    e().btEquHist->click();
    EXPECT_EQ(lastError(), QString());
    EXPECT_NE(image(), mOriginal);
}

TEST_F(EditorWindowTest, WhitePointIsPickedWithTheLeftButton)
{
    e().btDefWhitePoint->click();
    EXPECT_EQ(w().IEViewEdit->mode(), EditView::Mode::PickWhite);
    EditView* view = w().IEViewEdit;
    // The picture's centre is converted to widget coordinates, where the click must land.
    const QPoint centre =
        view->fromPicture(QPointF(image().width() / 2.0, image().height() / 2.0)).toPoint();
    // The right button is ignored: the pick mode stays on and no step is added.
    QTest::mouseClick(view, Qt::RightButton, {}, centre);
    EXPECT_EQ(view->mode(), EditView::Mode::PickWhite); // the right button leaves it on
    EXPECT_EQ(w().document().undoCount(), 0);
    // The left button picks, returns the view to zoom, and makes one undo step.
    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(view->mode(), EditView::Mode::Zoom);
    EXPECT_EQ(w().document().undoCount(), 1);
    // The picked point comes out near white.
    const QRgb white = image().pixel(image().width() / 2, image().height() / 2);
    EXPECT_GE(qRed(white), 245);
    EXPECT_GE(qGreen(white), 245);
    EXPECT_GE(qBlue(white), 245);
}

TEST_F(EditorWindowTest, SavingProposesANewNameAndNeverTouchesTheOpenedPhoto)
{
    // The opened photo's bytes are kept to prove that saving never writes over it.
    const QByteArray before = read(mPhoto);
    trigger("mnuNegativo");
    mSaveAs.clear(); // cancelled: nothing written, still changed
    EXPECT_FALSE(w().btSavePhotoClick());
    // The proposed name adds "_1" to the photo's name, in the photo's own folder.
    EXPECT_EQ(mProposed, QDir(path("fotos")).filePath("IMG_0001_1.JPG"));
    EXPECT_TRUE(w().changed());
    EXPECT_FALSE(w().Saved);

    // Without an extension, the file takes the selected format's extension, lower case.
    mSaveAs = path("fotos/IMG_0001_1"); // no extension: the selected format's
    EXPECT_TRUE(w().btSavePhotoClick());
    EXPECT_TRUE(QFileInfo::exists(path("fotos/IMG_0001_1.jpg")));
    EXPECT_TRUE(w().Saved);
    EXPECT_FALSE(w().changed());
    EXPECT_EQ(read(mPhoto), before);

    // A format without EXIF says so and saves anyway.
    trigger("mnuCinzentos");
    // The EXIF question is answered No, since mAnswers is empty, and the bitmap is written all the
    // same.
    mSaveAs = path("fotos/cinza.bmp");
    EXPECT_TRUE(w().btSavePhotoClick());
    ASSERT_FALSE(mQuestions.isEmpty());
    EXPECT_TRUE(mQuestions.last().contains("não guarda os dados EXIF"));
    EXPECT_EQ(QImage(path("fotos/cinza.bmp")).size(), mOriginal.size());

    // A folder that cannot be written: a message, nothing lost.
    trigger("mnuNegativo");
    // The folder does not exist, so writing fails.
    mSaveAs = path("nao-existe/x.jpg");
    EXPECT_FALSE(w().btSavePhotoClick());
    EXPECT_TRUE(lastError().startsWith("Não foi possível gravar a foto"));
    EXPECT_TRUE(w().changed());
}

TEST_F(EditorWindowTest, SavingKeepsThePhotosResolutionUnlessTheUserChangesIt)
{
    // Reagan.jpg given a JFIF block counting 118 dots per centimetre (300 dpi) beside
    // its EXIF 300 dpi.
    QByteArray centimetres = FixtureBytes("Reagan.jpg");
    // Inserted right after the two-byte start marker, so the JFIF block comes first among the
    // segments.
    centimetres.insert(
        2, QByteArray("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x02\x00\x76\x00\x76\x00\x00", 18));
    const struct
    {
        QString photo;
        const char* shown; // "Resolução (dpi)" once the photo is open
        const char* typed; // what the user types there; null leaves it
        std::map<std::string, std::string> saved;
    } cases[] = {
        // JFIF only: the density is the photo's resolution, and the EXIF block made for
        // the copy says the same.
        {write("fotos/IPTC.jpg", FixtureBytes("IPTC.jpg")),
         "72",
         nullptr,
         {{"[JFIF] XResolution", "72"},
          {"[JFIF] ResolutionUnit", "inches"},
          {"[IFD0] XResolution", "72"},
          {"[IFD0] YResolution", "72"},
          {"[IFD0] ResolutionUnit", "inches"}}},
        {write("fotos/IPTC2.jpg", FixtureBytes("IPTC.jpg")),
         "72",
         "150",
         {{"[JFIF] XResolution", "150"},
          {"[JFIF] ResolutionUnit", "inches"},
          {"[IFD0] XResolution", "150"}}},
        // Both blocks keep their own unit.
        {write("fotos/cm.jpg", centimetres),
         "300",
         nullptr,
         {{"[JFIF] XResolution", "118"},
          {"[JFIF] ResolutionUnit", "cm"},
          {"[IFD0] XResolution", "300"},
          {"[IFD0] ResolutionUnit", "inches"}}},
        // EXIF only.
        {write("fotos/canon.jpg", FixtureBytes("canon_hdr_NO.jpg")),
         "180",
         nullptr,
         {{"[IFD0] XResolution", "180"}, {"[IFD0] ResolutionUnit", "inches"}}},
    };
    // Each case closes the previous window and opens a new one on its own photo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.toStdString());
        // The closing question, if one comes, is answered No.
        mAnswers = {QMessageBox::No};
        mWindow->close();
        makeWindow(c.photo);
        ASSERT_FALSE(image().isNull());
        EXPECT_EQ(w().edDPI->text(), QLatin1String(c.shown));
        if (c.typed)
            w().edDPI->setText(QLatin1String(c.typed));
        // The copy is saved beside the photo as "copia_" plus its name.
        mSaveAs = QFileInfo(c.photo).absolutePath() + "/copia_" + QFileInfo(c.photo).fileName();
        ASSERT_TRUE(w().btSavePhotoClick()) << lastError().toStdString();
        const ExifToolTagMap tags = ExifToolTags(mSaveAs);
        for (const auto& [tag, value] : c.saved) {
            // A missing tag stops the whole test, since ASSERT leaves the loop.
            ASSERT_TRUE(tags.count(tag)) << tag;
            EXPECT_EQ(tags.at(tag), value) << tag;
        }
    }
}

TEST_F(EditorWindowTest, ClosingWithChangesAsksUntilAnswered)
{
    trigger("mnuNegativo");
    // Cancel keeps the window open.
    mAnswers = {QMessageBox::Cancel};
    w().close();
    EXPECT_TRUE(w().isVisible());
    // Yes, then the save dialog is cancelled: asked again; No then closes.
    mSaveAs.clear();
    // Yes opens the save dialog, which is cancelled, so the question comes again and No closes.
    mAnswers = {QMessageBox::Yes, QMessageBox::No};
    w().close();
    // One question from the first close and two from the second.
    EXPECT_EQ(mQuestions.size(), 3);
    EXPECT_FALSE(w().isVisible());
    EXPECT_FALSE(w().Saved);
}

// A picture's header claiming more pixels than the editor can hold (the rest of the file
// need not exist for the check to be made).
QByteArray HugePngHeader(quint32 width, quint32 height)
{
    // The CRC-32 of the PNG standard, with the reflected polynomial, over a chunk's type and data.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xffffffffu;
        for (char ch : bytes) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xffffffffu;
    };
    // PNG's four-byte big-endian integers.
    auto be = [](quint32 v) {
        QByteArray bytes;
        for (int shift : {24, 16, 8, 0})
            bytes.append(char((v >> shift) & 0xff));
        return bytes;
    };
    // The thirteen IHDR data bytes: width, height, and five one-byte fields (bit depth, colour
    // type, compression, filter, interlace).
    QByteArray chunk = "IHDR" + be(width) + be(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray data("IDAT"), end("IEND");
    // The signature, then IHDR with its length of 13 and its CRC, then an empty IDAT and IEND,
    // each with length 0 and a CRC. 12000 × 11000 is 132 million pixels.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be(13) + chunk + be(crc(chunk)) + be(0) + data +
           be(crc(data)) + be(0) + end + be(crc(end));
}

TEST_F(EditorWindowTest, APhotoTooLargeOrUnreadableIsRefusedWithAMessage)
{
    const QString huge = write("fotos/enorme.png", HugePngHeader(12000, 11000));
    const QString broken = write("fotos/estragada.jpg", "not a picture at all");
    // Closing the setup window answers No.
    mAnswers = {QMessageBox::No};
    mWindow->close();
    mErrors.clear();
    makeWindow(huge);
    // Exactly one message, and the document stays without a picture.
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors[0].contains("demasiado grande")) << mErrors[0].toStdString();
    EXPECT_TRUE(w().document().image().isNull());
    mWindow->close();
    mErrors.clear();
    makeWindow(broken);
    // An unreadable file gives just the read error, and the window stays unchanged.
    EXPECT_EQ(mErrors, QStringList{"Ocorreu um erro ao ler o ficheiro!"});
    EXPECT_FALSE(w().changed());
}

TEST_F(EditorWindowTest, ClipboardWallpaperFavouritesAndTheExternalEditor)
{
    trigger("mnuNegativo");
    const QImage negative = image();
    // Pasting is offered only after a copy made here; it takes no undo step.
    EXPECT_FALSE(w().PasteClipboard->isEnabled());
    trigger("CopiarparaClipboard1");
    EXPECT_TRUE(w().PasteClipboard->isEnabled());
    // The negative is undone after the copy, so pasting must bring it back.
    w().btUndoClick();
    const int steps = w().document().undoCount();
    trigger("PasteClipboard");
    // Compared in RGB32, since the pasted picture may come back in another format.
    EXPECT_EQ(image().convertToFormat(QImage::Format_RGB32), negative);
    // Pasting adds no undo step yet marks the picture changed.
    EXPECT_EQ(w().document().undoCount(), steps);
    EXPECT_TRUE(w().changed());

    // The wallpaper is the working picture, as a bitmap named after the photo.
    w().btWallpaperClick();
    // A bitmap named after the photo, written to the wallpaper folder.
    EXPECT_EQ(mWallpaper, QDir(path("home")).filePath("IMG_0001.bmp"));
    const QImage wallpaper(mWallpaper);
    ASSERT_EQ(wallpaper.size(), negative.size());
    EXPECT_EQ(wallpaper.pixel(5, 5), negative.pixel(5, 5));
    EXPECT_EQ(wallpaper.pixel(150, 100), negative.pixel(150, 100));

    auto* favourites = w().findChild<QMenu*>("MnuFavoritas");
    ASSERT_NE(favourites, nullptr);
    ASSERT_EQ(favourites->actions().size(), 1);
    favourites->actions().first()->trigger();
    // The star, the photo's folder in native separators, then "/" and the photo's name.
    EXPECT_EQ(mFavourites,
              QStringList{"7:" + QDir::toNativeSeparators(path("fotos")) + "/IMG_0001.JPG"});

    // The external editor gets the photo as stored, one argument.
    const QString editor = write("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings file is rewritten while the window is open; the command must read it when
    // clicked.
    write("home/VEVEZ.INI", ("[ExternalProg]\nPS=" + editor + "\n").toUtf8());
    w().btPSClick();
    QElapsedTimer clock;
    clock.start();
    // The editor runs as its own process, so its output is polled for up to five seconds.
    while (read(editor + ".out").isEmpty() && clock.elapsed() < 5000)
        QTest::qWait(20);
    // Exactly one argument: the opened photo's path.
    EXPECT_EQ(QString::fromUtf8(read(editor + ".out")), mPhoto + "\n");
}
