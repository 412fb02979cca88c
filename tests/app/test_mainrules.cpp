/*
 * Checks the main window's pure rules, each by feeding fixed inputs and comparing what comes back.
 * The rules cover which toolbar buttons and menu items show for each mode and tab, whether tips
 * show at start, and the saved window geometry read from an INI file. They also cover the two
 * check-interval lists, the context request file that is read and then deleted, first-start
 * settings creation and repair, and the tip texts. Fixtures deriving from TempDirTest give each
 * test its own folder, where `write` places the INI or request file and `path` names its location,
 * so no test sees another's files.
 */
#include "app/mainrules.h"
#include "core/homefolder.h"
#include "core/settings.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

using namespace vevez;

namespace {

// One row of the toolbar table; `name` is passed to SCOPED_TRACE so a failing expectation says
// which row broke.
struct ToolbarCase
{
    const char* name;
    // The mode and tab state handed to ToolbarRule, built with `inputs` below.
    ToolbarInputs in;
    // Expected visibility, in the order view, presentation, burn/copiar, chart, folders,
    // findExif, favMusicas; then whether mail speaks of photos.
    bool view, presentation, burnCopiar, chart, folders, findExif, favMusicas, mailPhotos;
};

// Fills ToolbarInputs positionally so each table row fits on a line. The order is images bar,
// music bar, search bar, page, internet sub-tab, chronological, and swapping two bools in a row
// silently changes the case being tested.
ToolbarInputs inputs(bool imagem, bool musica, bool find, BrowsePage page, bool internet,
                     bool chrono)
{
    ToolbarInputs in;
    in.imagemExpanded = imagem;
    in.musicaExpanded = musica;
    in.findExpanded = find;
    in.page = page;
    in.favInternet = internet;
    in.chronological = chrono;
    return in;
}

} // namespace

// Each expected column stands for several state fields. `view` also covers editPhoto, greenStar,
// mnuEditPhoto and mnuMiniaturas, `burnCopiar` covers both burn and copiar, and `findExif` also
// covers mnuVerCronolog. A rule change that makes any of these differ needs a new column here.
TEST(ToolbarRule, ShowsTheButtonsOfEachModeAndTab)
{
    // Rows are read against the order in ToolbarCase. For example "chronological" differs from
    // "folders" only in the last input being true, and that flips chart from true to false and
    // folders from false to true, with every other column unchanged.
    const ToolbarCase cases[] = {
        {"folders", inputs(true, false, false, BrowsePage::Pastas, false, false), true, true, true,
         true, false, true, false, true},
        {"chronological", inputs(true, false, false, BrowsePage::Pastas, false, true), true, true,
         true, false, true, true, false, true},
        {"local favourites", inputs(true, false, false, BrowsePage::Favoritas, false, false), true,
         true, true, true, false, true, false, true},
        // The internet sub-tab only counts while the Favoritas tab is showing.
        {"internet favourites", inputs(true, false, false, BrowsePage::Favoritas, true, false),
         false, false, false, false, false, false, false, true},
        {"internet tab behind Pastas", inputs(true, false, false, BrowsePage::Pastas, true, false),
         true, true, true, true, false, true, false, true},
        {"sharing tab", inputs(true, false, false, BrowsePage::Partilha, false, false), true, false,
         true, true, false, true, false, true},
        {"music", inputs(false, true, false, BrowsePage::Pastas, false, false), false, false, true,
         false, false, false, true, false},
        // Searching still deals in photos even with the images bar folded.
        {"search", inputs(false, false, true, BrowsePage::Pastas, false, false), true, true, true,
         false, false, false, false, true},
        {"slideshows", inputs(false, false, false, BrowsePage::Pastas, false, false), false, false,
         true, false, false, false, false, false},
        // With the images bar folded, the internet tab left behind is not internet mode.
        {"music over internet tab", inputs(false, true, false, BrowsePage::Favoritas, true, false),
         false, false, true, false, false, false, true, false},
    };
    for (const ToolbarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One call per row; the rule has no state, so rows cannot affect one another.
        const ToolbarState s = ToolbarRule(c.in);
        EXPECT_EQ(s.view, c.view);
        EXPECT_EQ(s.editPhoto, c.view);
        EXPECT_EQ(s.greenStar, c.view);
        EXPECT_EQ(s.presentation, c.presentation);
        EXPECT_EQ(s.burn, c.burnCopiar);
        EXPECT_EQ(s.copiar, c.burnCopiar);
        EXPECT_EQ(s.chart, c.chart);
        EXPECT_EQ(s.folders, c.folders);
        EXPECT_EQ(s.findExif, c.findExif);
        EXPECT_EQ(s.favMusicas, c.favMusicas);
        EXPECT_EQ(s.sendMailPhotos, c.mailPhotos);
        EXPECT_EQ(s.mnuEditPhoto, c.view);
        EXPECT_EQ(s.mnuVerCronolog, c.findExif);
        EXPECT_EQ(s.mnuMiniaturas, c.view);
    }
}

// Only an empty value or "on" in any letter case shows tips. "TRUE" does not, and " ON" does not
// either, so the value is compared without trimming.
TEST(TipsRule, OnInAnyCaseOrMissingShowsTips)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},     {"ON", true},   {"On", true},    {"on", true},
        {"off", false}, {"OFF", false}, {"TRUE", false}, {" ON", false},
    };
    // SCOPED_TRACE with the raw value lets the empty-string row be told apart in a failure.
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(TipsShownAtStart(QString::fromLatin1(value)), shown);
    }
}

// Exists only to give each case a temporary folder for its VEVEZ.INI.
class MainSizeTest : public TempDirTest
{
};

// The minimums are exclusive: 600 by 800 is not applied while 601 by 801 is. Top and left come
// back as -1 when missing or unreadable ("x"), but 0 is kept as 0. Width " 900" with a leading
// space still parses. The lowercase "[mainsize]" section is still found, since its width is read.
TEST_F(MainSizeTest, AppliesOnlySizesAboveTheMinimumAndReadsMissingPlacesAsMinusOne)
{
    struct Case
    {
        const char* ini;
        // nullopt means the saved size is not to be applied, as distinct from any number.
        std::optional<int> height, width;
        int top, left;
    };
    const Case cases[] = {
        {"[MainSize]\nheight=700\nwidth=900\ntop=20\nleft=30\n", 700, 900, 20, 30},
        {"[MainSize]\nheight=600\nwidth=800\ntop=0\nleft=0\n", std::nullopt, std::nullopt, 0, 0},
        {"[MainSize]\nheight=601\nwidth=801\n", 601, 801, -1, -1},
        {"[mainsize]\nHEIGHT=abc\nwidth= 900\ntop=x\n", std::nullopt, 900, -1, -1},
        {"", std::nullopt, std::nullopt, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Every case rewrites the same file, and `write` returns its full path for ReadMainSize.
        const QString file = write(QStringLiteral("VEVEZ.INI"), c.ini);
        const SavedGeometry g = ReadMainSize(file);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.left, c.left);
    }
}

// Both functions map an options-list index to milliseconds. Indices past either list's end, and
// negative ones, give 0. The favourites list reaches index 9 (4 hours), while the mail list ends
// at 8, so 9 already gives 0 there.
TEST(CheckIntervals, FollowTheOptionsLists)
{
    EXPECT_EQ(FavCheckIntervalMs(0), 0);
    EXPECT_EQ(FavCheckIntervalMs(1), 1000);
    EXPECT_EQ(FavCheckIntervalMs(2), 30 * 1000);
    EXPECT_EQ(FavCheckIntervalMs(9), 4 * 3600 * 1000);
    EXPECT_EQ(FavCheckIntervalMs(10), 0);
    EXPECT_EQ(FavCheckIntervalMs(-1), 0);
    EXPECT_EQ(MailCheckIntervalMs(1), 1000);
    EXPECT_EQ(MailCheckIntervalMs(2), 5 * 60 * 1000);
    EXPECT_EQ(MailCheckIntervalMs(8), 4 * 3600 * 1000);
    EXPECT_EQ(MailCheckIntervalMs(9), 0);
}

// Gives each request test its own folder for view_context.txt.
class ContextRequestTest : public TempDirTest
{
};

// No file gives nullopt, which is distinct from the empty list of the next test.
TEST_F(ContextRequestTest, MissingFileIsNoRequest)
{
    EXPECT_FALSE(TakeContextRequest(path(QStringLiteral("view_context.txt"))).has_value());
}

// An empty file is still a request, yielding a present but empty list. It is deleted all the same,
// so the next read finds no request.
TEST_F(ContextRequestTest, EmptyFileIsDeletedAndGivesNothing)
{
    const QString file = write(QStringLiteral("view_context.txt"), "");
    const auto request = TakeContextRequest(file);
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

// Carriage returns are stripped, the blank line between entries is dropped, and the remaining
// paths keep their file order.
TEST_F(ContextRequestTest, ReadsOnePathPerLineInOrderAndDeletesTheFile)
{
    // Windows line ends, a blank line, accents and an apostrophe, as real folders have.
    const QString file = write(QStringLiteral("view_context.txt"),
                               "/fotos/férias_ção.jpg\r\n\r\n/fotos/O'Neil/b.png\r\n/c d/x.CR2");
    const auto request = TakeContextRequest(file);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request,
              (QStringList{QStringLiteral("/fotos/férias_ção.jpg"),
                           QStringLiteral("/fotos/O'Neil/b.png"), QStringLiteral("/c d/x.CR2")}));
    EXPECT_FALSE(QFile::exists(file));
}

// The lone byte in "F\xe9rias" is not valid UTF-8, so the reader falls back to Windows-1252, which
// gives the accented name expected. Backslashes pass through unchanged.
TEST_F(ContextRequestTest, ReadsWindows1252WhenNotUtf8)
{
    const QString file =
        write(QStringLiteral("view_context.txt"), QByteArray("C:\\F\xe9rias\\a.jpg\r\n"));
    const auto request = TakeContextRequest(file);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request, QStringList{QStringLiteral("C:\\Férias\\a.jpg")});
}

// Gives each first-start test its own home folder.
class FirstStartTest : public TempDirTest
{
};

TEST_F(FirstStartTest, CreatesPathSectionOnlyWhenTheFileIsMissing)
{
    const QString home = path(QStringLiteral("home"));
    // Home preparation must create these three subfolders before settings are written into that
    // home.
    ASSERT_TRUE(PrepareHomeFolder(home));
    for (const char* folder : {"Shared", "Slideshows", "plugins"})
        EXPECT_TRUE(QDir(home).exists(QString::fromLatin1(folder))) << folder;

    const QString ini = QDir(home).filePath(QStringLiteral("VEVEZ.INI"));
    QString error;
    // With no INI present, defaults are written. DB becomes the home folder in native separators
    // with a trailing separator, and both EXIF switches become "True".
    ASSERT_TRUE(CreateSettingsOnFirstStart(ini, home, &error)) << error.toStdString();
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              DefaultPhotoFolder());
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("BaseDirMusic")),
              DefaultMusicFolder());
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("DB")),
              QDir::toNativeSeparators(home) + QDir::separator());
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF")),
              QStringLiteral("True"));
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("EXIF"), QStringLiteral("ShowHIST")),
              QStringLiteral("True"));

    // An existing file is the user's: a second start changes nothing in it.
    WriteSetting(ini, QStringLiteral("Path"), QStringLiteral("BaseDir"), QStringLiteral("/x"));
    // The whole file is compared byte for byte, so a second call must not even rewrite the file's
    // layout, let alone change the user's BaseDir.
    const QByteArray before = read(ini);
    ASSERT_TRUE(CreateSettingsOnFirstStart(ini, home, &error));
    EXPECT_EQ(read(ini), before);
}

// A DB value made only of spaces counts as blank and is replaced by the home folder plus a
// separator. A non-blank value such as "/old/" is left as it is.
TEST_F(FirstStartTest, BlankDatabaseFolderIsWrittenBackOthersKept)
{
    const QString home = path(QStringLiteral("home"));
    const QString ini = write(QStringLiteral("home/VEVEZ.INI"), "[Path]\nDB=   \n");
    QString error;
    ASSERT_TRUE(RepairDatabaseFolderKey(ini, home, &error));
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("DB")),
              QDir::toNativeSeparators(home) + QDir::separator());

    WriteSetting(ini, QStringLiteral("Path"), QStringLiteral("DB"), QStringLiteral("/old/"));
    ASSERT_TRUE(RepairDatabaseFolderKey(ini, home, &error));
    EXPECT_EQ(ReadSetting(ini, QStringLiteral("Path"), QStringLiteral("DB")),
              QStringLiteral("/old/"));
}

// Each tip is compared whole, so any edited accent, quote or spacing in the source text fails
// here. The failure message numbers tips from 1.
TEST(TipTexts, ThirtyOneTipsInOrderWordForWord)
{
    // The user reads these as they are: accents, quotes, double spaces and the authors'
    // spellings included.
    const char* const expected[] = {
        "Nas \"Opções\", se activar o parâmetro \"Usar visualização ràpida para ficheiros RAW\", a "
        "visualização de ficheiros grandes em formato RAW é mais rápida.",
        "Ao receber um e-mail de outro utilizador do \"Vevez\", os ficheiros recebidos (fotos ou "
        "músicas) são colocados automáticamente nas respectivas Pastas Partilhadas.",
        "Sempre que uma página das \"Favoritas da Internet\" é actualizada, o \"Vevez\" notifica-o "
        "automáticamente.",
        "Ao incluir fotos ou músicas nas pastas de \"Favoritas\", é criada uma referência aos "
        "ficheiros originais, não ocupando mais espaço no disco.",
        "Clique com o botão direito do rato no icon ao minimizar o programa para aceder ao menu.",
        "Na página IPTC das propriedades das fotos (à direita) pode editar o texto nas diversas "
        "propriedades e guardá-lo.",
        "Nas \"Opções\", active o parâmetro \"Efectuar Zoom Automático ao posicionar o rato\" e "
        "indique os segundos. Ao passar o rato por cima das fotos, é apresentada uma ampliação sem "
        "ter de clicar.",
        "Pode enviar múltiplas fotos por e-mail. Deixe o botão CTRL pressionado enquanto clica nas "
        "fotos que deseja marcar, e escolha a opção \"Enviar fotos por e-mail\" no menu em cima.",
        "Se escolher um tamanho menor para visualizar as miniaturas, a sua apresentação será mais "
        "rápida (normalmente = 100 pixels).",
        "A opção de busca de fotos por dados EXIF na Base de Dados, só é possivel, após efectuar "
        "pelo menos uma pesquisa total das fotos gravadas no disco.",
        "Na visualização Cronológica, clique nas barras do gráfico, ou nos dias a vermeho do "
        "calendário, para ver as fotos desse dia. Quanto maior for a barra maior numero de fotos "
        "tem esse dia.",
        "Quando está na modo de visualização Cronológica, clique no botão das Pastas (em cima) "
        "para regressar à vista normal.",
        "Para ampliar uma foto, faça duplo clique numa miniatura da foto ou na pré-visualização em "
        "baixo à direita.",
        "Clique com o botão direito do rato em cima das pastas à esquerda para aceder a outras "
        "opções.",
        "Ao apagar uma Favorita, o ficheiro original não é apagado.",
        "Quando aparecer um icon de e-mail  (em cima à esquerda) numa foto Recebida nas Partilhas, "
        "significa que a foto foi recebida por e-mail e tem um texto agregado. Ao clicar na "
        "miniatura dessa foto o texto é visualizado automáticamente em baixo.",
        "Ao clicar na apresentação do tempo decorrido ao ouvir uma musica, alterna entre o que já "
        "foi ouvido e o tempo restante.",
        "Para adicionar novos Plugin's, copie os ficheiros para a pasta de Plugins no directório "
        "de instalação do \"Vevez\". (Importante: alguns Plugin's apenas são compatíveis com o "
        "Photoshop!)",
        "Se desejar gravar uma foto para colocar na internet, coloque o parâmetro DPI é igual a 72 "
        "para optimizar o tamanho dos ficheiros.",
        "Ao enviar ficheiros (fotos/músicas) por e-mail, se marcar a opção \"Enviar ficheiros sem "
        "compactar\", os ficheiros serão enviados sem serem compactados em formato ZIP.",
        "Ao enviar ficheiros de fotos por e-mail, se marcar a opção \"Não redimensionar fotos\", "
        "os ficheiros serão enviados no formato actual, sem marca de água nem redimensionados para "
        "o tamanho indicado nas Opções.",
        "Para editar fotos, selecione a miniatura e clique no botão em cima à esquerda, ou clique "
        "no botão do rato da direita em cima da miniatura e escolha a opção \"Editar foto\".",
        "Para criar uma nova layer (camada) a partir da imagem original, clique no botão "
        "\"Duplicar layer\".",
        "Para criar uma nova layer (camada) a partir de outro ficheiro de imagem, clique no botão "
        "\"Nova layer de um ficheiro\".",
        "Para exportar (copiar) fotos para outra pasta ou drive, clique no botão \"Exportar "
        "fotos\" em cima.",
        "Pode abrir fotos no Vevez a partir das pastas do Windows, clicando com o botão direito do "
        "rato.",
        "O Vevez detecta automaticamente a ligação da máquina fotográfica ao computador, e importa "
        "as fotos para o local que escolher no disco rígido.",
        "Pode criar Slideshows (apresentações de fotos) apenas das fotos que seleccionar. Clique "
        "nas fotos que pretende enquanto carrega na tecla de CTRL.",
        "Pode escolher transições diferentes entre fotos, nos Slideshows.",
        "Pode escolher uma música de fundo para os Slideshows.",
        "Os dados para pesquisa EXIF que se encontram à esquerda, são detectados automáticamente a "
        "partir das suas fotos. (Nota: após a instalação do programa deve mandar actualizar a base "
        "de dados para que esses parâmetros sejam lidos).",
    };
    const QStringList& tips = TipTexts();
    // The size is asserted first because the loop indexes `expected` up to the size of `tips`, and
    // a longer list would read past the array.
    ASSERT_EQ(tips.size(), int(std::size(expected)));
    for (int i = 0; i < tips.size(); ++i)
        EXPECT_EQ(tips[i], QString::fromUtf8(expected[i])) << "tip " << i + 1;
}
