/*
 * Builds the thumbnail context menu as a plain list of items from a ThumbMenuState, with no widget
 * involved. Each item is enabled only when its own condition holds and its id is in the state's
 * available set. The internet favourites page, outside the chronological view, gets a short list
 * of its own and returns early. Every other page gets the shared editing, rotating, sending and
 * clipboard items, followed by a page-specific tail. Separators are items with an empty id.
 */
#include "thumbmenu.h"

namespace vevez {

namespace {

// Both gates must pass: for example, mnuThView with thumbnails present but missing from available
// comes out disabled.
ThumbMenuItem item(const ThumbMenuState& state, const char* id, const QString& caption, int image,
                   bool condition)
{
    ThumbMenuItem i;
    i.id = QString::fromLatin1(id);
    i.caption = caption;
    i.image = image;
    i.enabled = condition && state.available.contains(i.id);
    return i;
}

// A default item has an empty id, so isSeparator() is true; it also has image -1 and is disabled.
ThumbMenuItem separator()
{
    return {};
}

} // namespace

QList<ThumbMenuItem> ThumbMenuItems(const ThumbMenuState& s)
{
    const bool present = s.thumbnailsPresent;
    // The chronological view of internet favourites is not treated as the internet view; it falls
    // through to the general list.
    const bool internetView =
        s.page == ThumbPage::Favoritas && s.internetFavourites && !s.chronologicalView;
    QList<ThumbMenuItem> items;
    // Only "change image" depends on thumbnails being present; the browser, delete and properties
    // items are gated by available alone.
    if (internetView) {
        items << item(s, "mnuThChangeImage", QStringLiteral("Alterar Imagem"), 15, present)
              << item(s, "mnuThOpenBrowser", QStringLiteral("Abrir no Browser pré-definido"), 16,
                      true)
              << separator()
              << item(s, "mnuThDeleteFavourite", QStringLiteral("Apagar das Favoritas"), 33, true)
              << separator()
              << item(s, "mnuThFavProperties", QStringLiteral("Propriedades da Favorita"), 17,
                      true);
        return items;
    }
    items << item(s, "mnuThEditVevez", QStringLiteral("Editar no \"Vevez\""), 55, present)
          << item(s, "mnuThEditExternal", QStringLiteral("Editar no \"Photoshop\""), 5,
                  s.externalEditorPresent && present)
          << item(s, "mnuThView", QStringLiteral("Visualizar"), 58, present);
    // The reread item appears only while the current cell's file has made the decoder fail; it has
    // no image.
    if (s.decoderFailure)
        items << item(s, "mnuThReadAgain", QStringLiteral("Tentar ler de novo"), -1, present);
    // Wallpaper needs exactly one selected cell. Paste ignores thumbnailsPresent and needs files
    // marked for copying or moving, outside the chronological view.
    items << separator()
          << item(s, "mnuThRotateLeft", QStringLiteral("Rodar 90º à esquerda"), 57, present)
          << item(s, "mnuThRotateRight", QStringLiteral("Rodar 90º à direita"), 56, present)
          << separator()
          << item(s, "mnuThSendMail", QStringLiteral("Enviar por E-mail"), 46, present)
          << item(s, "mnuThBurn", QStringLiteral("Gravar CD/DVD"), 59, present)
          << item(s, "mnuThExport", QStringLiteral("Exportar..."), 60, present)
          << item(s, "mnuThWallpaper", QStringLiteral("Usar como fundo do Écran"), 61,
                  s.selectedCount == 1)
          << separator() << item(s, "mnuThCopy", QStringLiteral("Copiar"), -1, present)
          << item(s, "mnuThCut", QStringLiteral("Cortar"), -1, present)
          << item(s, "mnuThPaste", QStringLiteral("Colar"), -1,
                  s.filesMarked && !s.chronologicalView)
          << item(s, "mnuThRecycle", QStringLiteral("Enviar para a Reciclagem"), 9, present)
          << separator();
    if (s.page == ThumbPage::Pastas) {
        // The parent's condition is passed as true because its enabled flag is overwritten just
        // below.
        ThumbMenuItem add =
            item(s, "mnuThAddFavourite", QStringLiteral("Adicionar às Favoritas"), 7, true);
        // The sub-menu opens whenever it has folders; each folder does the adding.
        add.enabled = !s.favouriteFolders.isEmpty();
        for (const FavouriteFolderItem& folder : s.favouriteFolders) {
            // All children share the parent's id and differ only by their tag, the folder's star
            // number; each one needs thumbnails present and the id available.
            ThumbMenuItem child = item(s, "mnuThAddFavourite", folder.name, 7, present);
            child.tag = folder.starNumber;
            add.children.append(child);
        }
        items << add;
    } else if (s.page == ThumbPage::Favoritas && !s.internetFavourites) {
        items << item(s, "mnuThDeleteFavourite", QStringLiteral("Apagar das Favoritas"), 33,
                      present);
    }
    return items;
}

} // namespace vevez
