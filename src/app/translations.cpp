/*
 * Puts Qt's own texts in European Portuguese through one translator that joins two Qt catalogues.
 * The translator loads both from Qt's translation folder. For each text it asks the European
 * catalogue first, and only then the Brazilian one, whose answer goes through a table of
 * whole-word replacements built once. InstallQtTranslations makes the translator, gives it the
 * application as parent and installs it only when at least one catalogue loaded.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

namespace vevez {
namespace {

// The Brazilian words that European Portuguese says otherwise, as whole words.
const QList<std::pair<QRegularExpression, QString>>& BrazilianWords()
{
    // Built once, on the first call. Each word becomes a case-sensitive pattern between \b word
    // boundaries, hence the separate capitalised entries. With Unicode properties on, accented
    // letters count as word letters, so "diretório" matches as a whole word. The boundaries keep a
    // shorter word out of a longer one: in "arquivos" the "arquivo" pattern cannot match because a
    // letter follows it, so only the "arquivos" entry applies.
    static const QList<std::pair<QRegularExpression, QString>> kWords = [] {
        const std::pair<const char*, const char*> words[] = {
            {"arquivos", "ficheiros"}, {"Arquivos", "Ficheiros"}, {"arquivo", "ficheiro"},
            {"Arquivo", "Ficheiro"},   {"diretório", "pasta"},    {"Diretório", "Pasta"},
            {"diretórios", "pastas"},  {"Salvar", "Guardar"},     {"salvar", "guardar"},
            {"Excluir", "Eliminar"},   {"excluir", "eliminar"},   {"tela", "ecrã"},
        };
        QList<std::pair<QRegularExpression, QString>> list;
        for (const auto& [brazilian, european] : words)
            list.append({QRegularExpression(QStringLiteral("\\b") + QString::fromUtf8(brazilian) +
                                                QStringLiteral("\\b"),
                                            QRegularExpression::UseUnicodePropertiesOption),
                         QString::fromUtf8(european)});
        return list;
    }();
    return kWords;
}

class PortugueseQtTranslator : public QTranslator
{
public:
    // The translator is usable when either catalogue loaded; a missing one stays empty and answers
    // nothing.
    bool load(const QString& folder)
    {
        const bool european = mEuropean.load(QStringLiteral("qt_pt_PT"), folder);
        const bool brazilian = mBrazilian.load(QStringLiteral("qtbase_pt_BR"), folder);
        return european || brazilian;
    }

    // Judged by the two inner catalogues, because the base class would judge by its own catalogue,
    // which this class never loads.
    bool isEmpty() const override { return mEuropean.isEmpty() && mBrazilian.isEmpty(); }

    // An empty answer means the catalogue has no text for this source. Any "FIcheiro" in a
    // European text becomes "Ficheiro". A Brazilian text gets every table word replaced, so
    // "Salvar arquivo" becomes "Guardar ficheiro". When neither catalogue has the text, the empty
    // string goes back and Qt keeps the source text.
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        QString text = mEuropean.translate(context, source, disambiguation, n);
        if (!text.isEmpty())
            return text.replace(QLatin1String("FIcheiro"), QLatin1String("Ficheiro"));
        text = mBrazilian.translate(context, source, disambiguation, n);
        if (text.isEmpty())
            return text;
        for (const auto& [brazilian, european] : BrazilianWords())
            text.replace(brazilian, european);
        return text;
    }

private:
    QTranslator mEuropean;
    QTranslator mBrazilian;
};

} // namespace

// setParent makes app the owner, so the translator lives as long as the application. When neither
// catalogue loads, it is deleted at once and nothing is installed.
bool InstallQtTranslations(QCoreApplication* app)
{
    auto* translator = new PortugueseQtTranslator;
    translator->setParent(app);
    if (!translator->load(QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace vevez
