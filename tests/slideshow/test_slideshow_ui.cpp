#include "slideshow/effects.h"
#include "slideshow/slidepictureview.h"
#include "slideshow/tfnewslide.h"
#include "slideshow/tftrans.h"

#include "slidefixtures.h"
#include "support/trashhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace vevez::slideshow;

namespace {

class SlideWindowsTest : public TempDirTest
{
protected:
    void SetUp() override { EnsureSlideApplication(); }

    // Answers the editor's boxes with the given button and records their texts.
    void answer(TFNewSlide& editor, QMessageBox::StandardButton button)
    {
        editor.message = [this, button](QMessageBox::Icon, const QString& text,
                                        QMessageBox::StandardButtons) {
            mMessages << text;
            return button;
        };
    }

    QString folder() const { return path(QStringLiteral("home/Slideshows")); }
    QStringList mMessages;
};

} // namespace

TEST_F(SlideWindowsTest, EditorEditsRowsAndSavesTheDocument)
{
    const QStringList photos = MakeSlidePhotos(
        path(QStringLiteral("fotos")),
        {QStringLiteral("um.jpg"), QStringLiteral("dois.jpg"), QStringLiteral("três.jpg")});
    TFNewSlide editor;
    answer(editor, QMessageBox::No);
    editor.OpenNew(photos, folder());
    editor.show();
    ASSERT_EQ(editor.cbTransitions->count(), kEffectCount);
    EXPECT_EQ(editor.cbTransitions->itemText(1), QStringLiteral("Fade Out"));
    EXPECT_FALSE(editor.btDelete->isEnabled());
    EXPECT_FALSE(editor.btOuvir->isEnabled());
    ASSERT_EQ(editor.sgFiles->rowCount(), 3);
    EXPECT_EQ(editor.lbSize->text().left(11), QStringLiteral("200 x 320 ,")); // height first
    EXPECT_EQ(editor.cbTransitions->currentIndex(), -1); // a new photo has no effect

    // Row 0: "Fade Out", 4 seconds, brighter, fitted.
    editor.cbTransitions->setCurrentIndex(1);
    editor.Slides_TransicaoEFX->setValue(4);
    editor.cbLum->setCurrentIndex(1);
    editor.cbAjustarMonitor->click();
    EXPECT_EQ(editor.effects()[0], (SlideEffect{2, 4, 1, true}));
    // "Aleatório" stores -1; unchecking it stores 0, not the effect in the list.
    editor.cbTransAleatorio->click();
    EXPECT_EQ(editor.effects()[0].Efxtype, -1);
    editor.cbTransAleatorio->click();
    EXPECT_EQ(editor.effects()[0].Efxtype, 0);
    EXPECT_EQ(editor.cbTransitions->currentIndex(), 1); // the list stays as it was
    editor.cbTransitions->setCurrentIndex(0);
    editor.cbTransitions->setCurrentIndex(1);

    // Showing another row does not write into the records.
    editor.sgFiles->setCurrentCell(1, 0);
    EXPECT_EQ(editor.effects()[1], NewSlideEffect());
    EXPECT_EQ(editor.Slides_TransicaoEFX->value(), 1);
    editor.sgFiles->setCurrentCell(0, 0);
    EXPECT_EQ(editor.cbTransitions->currentText(), QStringLiteral("Fade Out"));

    // "Aplicar a todas" answered No changes nothing; Yes copies row 0 everywhere.
    editor.btAllEFX->click();
    EXPECT_EQ(editor.effects()[2], NewSlideEffect());
    answer(editor, QMessageBox::Yes);
    editor.btAllEFX->click();
    EXPECT_EQ(editor.effects(), (QList<SlideEffect>(3, SlideEffect{2, 4, 1, true})));

    // Remove the middle photo: the last one moves up.
    editor.sgFiles->setCurrentCell(1, 0);
    editor.btDelFoto->click();
    EXPECT_EQ(editor.photoList(), (QStringList{photos[0], photos[2]}));
    EXPECT_EQ(editor.sgFiles->rowCount(), 2);
    EXPECT_EQ(editor.sgFiles->item(1, 0)->text(), photos[2]);

    // A title that cannot be a file name is refused with a message; nothing is written.
    editor.edTitulo->setText(QStringLiteral("../fora"));
    editor.btCriar->click();
    ASSERT_FALSE(mMessages.isEmpty());
    EXPECT_TRUE(mMessages.last().contains(QStringLiteral("não pode")));
    EXPECT_FALSE(QDir(path(QStringLiteral("home"))).exists());

    editor.edTitulo->setText(QStringLiteral("Férias"));
    editor.btCriar->click();
    const QString file = folder() + QStringLiteral("/Férias.sls");
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString text = QString::fromUtf8(read(file));
    EXPECT_TRUE(text.contains(QStringLiteral("[TotalFotos]\r\nCount=2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[EfxFit]\r\n0=Sim\r\n1=Sim\r\n")));
}

TEST_F(SlideWindowsTest, EditorOpensADocumentTestsTheEffectAndDeletesIt)
{
    const QStringList photos = MakeSlidePhotos(path(QStringLiteral("fotos")),
                                               {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    QDir().mkpath(folder());
    const QString document =
        write(QStringLiteral("home/Slideshows/Velho.sls"),
              QStringLiteral("[Geral]\r\nTitulo=Velho\r\n[TotalFotos]\r\nCount=3\r\n"
                             "[Fotos]\r\n0=%1\r\n2=%2\r\n[Efxtype]\r\n0=5\r\n2=2\r\n"
                             "[Musica]\r\nFicheiro=%3\r\n")
                  .arg(photos[0], photos[1], path(QStringLiteral("B.MP3")))
                  .toUtf8());
    write(QStringLiteral("B.MP3"), "not lower case");
    TFNewSlide editor;
    answer(editor, QMessageBox::Yes);
    editor.OpenDocument(document, folder());
    editor.show();
    EXPECT_TRUE(editor.btDelete->isEnabled());
    EXPECT_EQ(editor.edTitulo->text(), QStringLiteral("Velho"));
    ASSERT_EQ(editor.sgFiles->rowCount(), 3);
    EXPECT_TRUE(editor.sgFiles->item(1, 0)->text().isEmpty()); // the skipped position
    EXPECT_EQ(editor.cbTransitions->currentText(), QStringLiteral("Wipe Left to Right"));
    EXPECT_FALSE(editor.btOuvir->isEnabled()); // "MP3" only in upper case

    // "Testar efeito" on the last row runs towards the first row's photo, then the
    // row's own photo comes back.
    editor.sgFiles->setCurrentCell(2, 0);
    const QImage own = editor.ImgPreview->picture();
    editor.btTestTrans->click();
    EXPECT_TRUE(editor.ImgPreview->inTransition());
    EXPECT_EQ(editor.ImgPreview->lastEffect(), 2);
    EXPECT_EQ(editor.ImgPreview->picture().pixelColor(10, 10).red() > 200, true); // a.jpg, red
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.btTestTrans->isEnabled(); }, 10000));
    EXPECT_EQ(editor.ImgPreview->picture(), own);

    // Saving under a new title leaves the first document; deleting removes the one it
    // was opened from.
    editor.edTitulo->setText(QStringLiteral("Novo"));
    editor.btCriar->click();
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/Novo.sls")));
    QDir().mkpath(path(QStringLiteral("xdg")));
    qputenv("XDG_DATA_HOME", path(QStringLiteral("xdg")).toUtf8());
    mMessages.clear();
    editor.btDelete->click();
    EXPECT_EQ(mMessages, (QStringList{QStringLiteral("Confirma eliminação da Apresentação?"),
                                      QStringLiteral("Apresentação eliminada.")}));
    EXPECT_FALSE(QFileInfo::exists(document));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("xdg/Trash/files/Velho.sls"))));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/Novo.sls")));
    EXPECT_FALSE(editor.isVisible());
}

// "Apagar SlideShow" where no trash can be had: the document is neither erased for good
// nor put anywhere else; the editor says why and stays open on it.
TEST_F(SlideWindowsTest, DeletingWithoutATrashKeepsTheDocumentAndSaysWhy)
{
    TrashSurroundings surroundings;
    surroundings.newAccount(path(QStringLiteral("conta")), path(QStringLiteral("arranque")));
    write(QStringLiteral("ficheiro"), "a file where a folder should be");
    TrashSurroundings::setDataHome(path(QStringLiteral("ficheiro/share")));
    const QStringList photos = MakeSlidePhotos(path(QStringLiteral("fotos")),
                                               {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    const QByteArray content =
        QStringLiteral("[Geral]\r\nTitulo=Fica\r\n[TotalFotos]\r\nCount=2\r\n"
                       "[Fotos]\r\n0=%1\r\n1=%2\r\n")
            .arg(photos[0], photos[1])
            .toUtf8();
    const QString document = write(QStringLiteral("home/Slideshows/Fica.sls"), content);
    TFNewSlide editor;
    answer(editor, QMessageBox::Yes);
    editor.OpenDocument(document, folder());
    editor.show();
    editor.btDelete->click();
    ASSERT_EQ(mMessages.size(), 2) << mMessages.join(u'|').toStdString();
    EXPECT_EQ(mMessages[0], QStringLiteral("Confirma eliminação da Apresentação?"));
    EXPECT_TRUE(mMessages[1].startsWith(QStringLiteral("Não foi possível enviar")))
        << mMessages[1].toStdString();
    EXPECT_TRUE(mMessages[1].endsWith(QStringLiteral("O ficheiro ficou onde estava.")));
    EXPECT_EQ(read(document), content);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(EntriesBelow(path(QStringLiteral("arranque"))), QStringList());
}

TEST_F(SlideWindowsTest, TestEffectNeedsTwoPhotos)
{
    TFNewSlide editor;
    answer(editor, QMessageBox::Ok);
    editor.OpenNew(MakeSlidePhotos(path(QStringLiteral("f")), {QStringLiteral("x.jpg")}), folder());
    editor.btTestTrans->click();
    EXPECT_EQ(mMessages, QStringList{QStringLiteral(
                             "Necessita no mínimo de duas imagens para criar uma apresentação!")});
    EXPECT_FALSE(editor.ImgPreview->inTransition());
}

// A document whose second photo is gone: the player shows the first photo again at
// that step, wraps, and with StopEnd closes at the start of the next round. Every
// photo was decoded before its step.
TEST_F(SlideWindowsTest, PlayerRunsADocumentToItsEnd)
{
    const QStringList photos = MakeSlidePhotos(
        path(QStringLiteral("fotos")),
        {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}, 1200, 800);
    const QString ini =
        write(QStringLiteral("home/VEVEZ.INI"), "[SlideShow]\r\nTransicao=1\r\nStopEnd=TRUE\r\n");
    const QString document =
        write(QStringLiteral("home/Slideshows/s.sls"),
              QStringLiteral("[TotalFotos]\r\nCount=3\r\n[Fotos]\r\n0=%1\r\n2=%2\r\n"
                             "[Efxtype]\r\n0=1\r\n1=5\r\n2=115\r\n")
                  .arg(photos[0], photos[2])
                  .toUtf8());
    TFTrans player;
    player.IniFileName = ini;
    player.DocumentPath = document;
    QStringList messages;
    player.message = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    QImage middle;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const double p = player.view()->transitionProgress();
        if (middle.isNull() && player.stepsRun() == 3 && p > 0.3 && p < 0.7)
            middle = player.view()->grab().toImage(); // drawn as the screen shows it now
    });
    look.start(20);
    player.Run();
    EXPECT_EQ(messages, QStringList{TFTrans::KeyHelpText()});
    EXPECT_EQ(player.stepsRun(), 4);
    EXPECT_GE(player.stepsDecodedAhead(), 2);
    // Mid-way through the circle wipe to c.jpg (blue): blue in the middle, the first
    // photo (red, kept through the missing position) at the corner.
    ASSERT_FALSE(middle.isNull());
    const QColor centre = middle.pixelColor(middle.width() / 2, middle.height() / 2);
    const QColor corner = middle.pixelColor(2, 2);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);
    EXPECT_TRUE(corner.red() > 200 || corner == QColor(Qt::black)) << corner.name().toStdString();
}

TEST_F(SlideWindowsTest, PlayerKeysAndAnEmptyDocument)
{
    const QString empty = write(QStringLiteral("vazio.sls"), "[Geral]\r\nTitulo=x\r\n");
    TFTrans player;
    player.IniFileName = path(QStringLiteral("none.ini"));
    player.DocumentPath = empty;
    QStringList messages;
    player.message = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    player.Run(); // closes by itself
    EXPECT_EQ(messages, (QStringList{TFTrans::KeyHelpText(),
                                     QStringLiteral("Não existem fotos a apresentar.")}));

    // Selection mode: "P" pauses (a click does nothing), "A" stops the automatic advance
    // (a click still advances), Escape ends.
    TFTrans selection;
    selection.IniFileName = path(QStringLiteral("none.ini"));
    selection.PhotoList = MakeSlidePhotos(path(QStringLiteral("sel")),
                                          {QStringLiteral("1.jpg"), QStringLiteral("2.jpg")});
    selection.message = [](QMessageBox::Icon, const QString&) {};
    int stepsWhilePaused = -1, stepsAfterClick = -1;
    bool automaticOff = false;
    QTimer::singleShot(300, &selection, [&] {
        QTest::keyClick(selection.view(), Qt::Key_P, Qt::NoModifier);
        QTest::mouseClick(selection.view(), Qt::LeftButton);
        stepsWhilePaused = selection.stepsRun();
        QTest::keyClick(selection.view(), Qt::Key_P, Qt::NoModifier);
        QTest::keyClick(selection.view(), Qt::Key_A, Qt::NoModifier);
        automaticOff = !selection.TimerImages->isActive();
        QTest::mouseClick(selection.view(), Qt::LeftButton);
        stepsAfterClick = selection.stepsRun();
        QTest::keyClick(selection.view(), Qt::Key_Escape);
    });
    selection.Run();
    EXPECT_EQ(stepsWhilePaused, 1);
    EXPECT_TRUE(automaticOff);
    EXPECT_EQ(stepsAfterClick, 2);
    EXPECT_FALSE(selection.isVisible());
}
