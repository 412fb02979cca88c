/*
 * Holds the program's tips, short European Portuguese hints about its features (viewing options,
 * sending by e-mail, favourites, the chronological view, photo editing, slideshows, EXIF search),
 * as one fixed list that TipTexts() hands out.
 */
#include "mainrules.h"

namespace vevez {

// Returns the same list on every call. The function-local static is built once, on the first call,
// and C++ makes that first build safe even when two threads call at once. Callers get a const
// reference, so none of them can change the tips or their order.
const QStringList& TipTexts()
{
    // Thirty-one tips, kept in the order they are listed here. QStringLiteral builds each text at
    // compile time, so the accented letters come through as written and making the list converts
    // nothing at run time.
    static const QStringList kTips = {
        QStringLiteral(
            "Nas \"Opções\", se activar o parâmetro \"Usar visualização ràpida para ficheiros "
            "RAW\", a visualização de ficheiros grandes em formato RAW é mais rápida."),
        QStringLiteral(
            "Ao receber um e-mail de outro utilizador do \"Vevez\", os ficheiros recebidos (fotos "
            "ou músicas) são colocados automáticamente nas respectivas Pastas Partilhadas."),
        QStringLiteral("Sempre que uma página das \"Favoritas da Internet\" é actualizada, o "
                       "\"Vevez\" notifica-o automáticamente."),
        QStringLiteral("Ao incluir fotos ou músicas nas pastas de \"Favoritas\", é criada uma "
                       "referência aos ficheiros originais, não ocupando mais espaço no disco."),
        QStringLiteral("Clique com o botão direito do rato no icon ao minimizar o programa para "
                       "aceder ao menu."),
        QStringLiteral("Na página IPTC das propriedades das fotos (à direita) pode editar o texto "
                       "nas diversas propriedades e guardá-lo."),
        QStringLiteral("Nas \"Opções\", active o parâmetro \"Efectuar Zoom Automático ao "
                       "posicionar o rato\" e indique os segundos. Ao passar o rato por cima das "
                       "fotos, é apresentada uma ampliação sem ter de clicar."),
        QStringLiteral("Pode enviar múltiplas fotos por e-mail. Deixe o botão CTRL pressionado "
                       "enquanto clica nas fotos que deseja marcar, e escolha a opção \"Enviar "
                       "fotos por e-mail\" no menu em cima."),
        QStringLiteral("Se escolher um tamanho menor para visualizar as miniaturas, a sua "
                       "apresentação será mais rápida (normalmente = 100 pixels)."),
        QStringLiteral("A opção de busca de fotos por dados EXIF na Base de Dados, só é possivel, "
                       "após efectuar pelo menos uma pesquisa total das fotos gravadas no disco."),
        QStringLiteral("Na visualização Cronológica, clique nas barras do gráfico, ou nos dias a "
                       "vermeho do calendário, para ver as fotos desse dia. Quanto maior for a "
                       "barra maior numero de fotos tem esse dia."),
        QStringLiteral("Quando está na modo de visualização Cronológica, clique no botão das "
                       "Pastas (em cima) para regressar à vista normal."),
        QStringLiteral("Para ampliar uma foto, faça duplo clique numa miniatura da foto ou na "
                       "pré-visualização em baixo à direita."),
        QStringLiteral("Clique com o botão direito do rato em cima das pastas à esquerda para "
                       "aceder a outras opções."),
        QStringLiteral("Ao apagar uma Favorita, o ficheiro original não é apagado."),
        QStringLiteral(
            "Quando aparecer um icon de e-mail  (em cima à esquerda) numa foto Recebida nas "
            "Partilhas, significa que a foto foi recebida por e-mail e tem um texto agregado. Ao "
            "clicar na miniatura dessa foto o texto é visualizado automáticamente em baixo."),
        QStringLiteral("Ao clicar na apresentação do tempo decorrido ao ouvir uma musica, alterna "
                       "entre o que já foi ouvido e o tempo restante."),
        QStringLiteral("Para adicionar novos Plugin's, copie os ficheiros para a pasta de Plugins "
                       "no directório de instalação do \"Vevez\". (Importante: alguns Plugin's "
                       "apenas são compatíveis com o Photoshop!)"),
        QStringLiteral("Se desejar gravar uma foto para colocar na internet, coloque o parâmetro "
                       "DPI é igual a 72 para optimizar o tamanho dos ficheiros."),
        QStringLiteral(
            "Ao enviar ficheiros (fotos/músicas) por e-mail, se marcar a opção \"Enviar ficheiros "
            "sem compactar\", os ficheiros serão enviados sem serem compactados em formato ZIP."),
        QStringLiteral("Ao enviar ficheiros de fotos por e-mail, se marcar a opção \"Não "
                       "redimensionar fotos\", os ficheiros serão enviados no formato actual, sem "
                       "marca de água nem redimensionados para o tamanho indicado nas Opções."),
        QStringLiteral("Para editar fotos, selecione a miniatura e clique no botão em cima à "
                       "esquerda, ou clique no botão do rato da direita em cima da miniatura e "
                       "escolha a opção \"Editar foto\"."),
        QStringLiteral("Para criar uma nova layer (camada) a partir da imagem original, clique no "
                       "botão \"Duplicar layer\"."),
        QStringLiteral("Para criar uma nova layer (camada) a partir de outro ficheiro de imagem, "
                       "clique no botão \"Nova layer de um ficheiro\"."),
        QStringLiteral("Para exportar (copiar) fotos para outra pasta ou drive, clique no botão "
                       "\"Exportar fotos\" em cima."),
        QStringLiteral("Pode abrir fotos no Vevez a partir das pastas do Windows, clicando com o "
                       "botão direito do rato."),
        QStringLiteral("O Vevez detecta automaticamente a ligação da máquina fotográfica ao "
                       "computador, e importa as fotos para o local que escolher no disco rígido."),
        QStringLiteral(
            "Pode criar Slideshows (apresentações de fotos) apenas das fotos que seleccionar. "
            "Clique nas fotos que pretende enquanto carrega na tecla de CTRL."),
        QStringLiteral("Pode escolher transições diferentes entre fotos, nos Slideshows."),
        QStringLiteral("Pode escolher uma música de fundo para os Slideshows."),
        QStringLiteral(
            "Os dados para pesquisa EXIF que se encontram à esquerda, são detectados "
            "automáticamente a partir das suas fotos. (Nota: após a instalação do programa deve "
            "mandar actualizar a base de dados para que esses parâmetros sejam lidos)."),
    };
    // The reference stays valid for the rest of the program, since the static is destroyed only at
    // exit.
    return kTips;
}

} // namespace vevez
