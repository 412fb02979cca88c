#pragma once

class QCoreApplication;

namespace vevez {

// Qt's own texts (file dialogs, standard buttons, edit menus) in European Portuguese,
// like the rest of the program. Qt ships an older European catalogue and a complete
// Brazilian one: the European text is used where it exists, otherwise the Brazilian one
// with its words brought to European use ("arquivo" becomes "ficheiro"). Returns false
// when no catalogue is installed; Qt then speaks English.
bool InstallQtTranslations(QCoreApplication* app);

} // namespace vevez
